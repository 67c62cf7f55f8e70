// Validators of typed texts: valid, invalid and borderline input.
#include <gtest/gtest.h>
#include <QString>
#include "Manager.h"

namespace {

struct Case {
  const char *text;
  bool expected;
};

using Validator = bool (*)(const QString &);

// Taking the validator as a function pointer lets one loop serve all the tables. EXPECT rather
// than ASSERT keeps the loop going after a miss, and the message names the validator and the text
// that failed.
void expectAll(Validator validate, std::initializer_list<Case> cases, const char *name) {
  for (const Case &c : cases)
    EXPECT_EQ(validate(QString::fromUtf8(c.text)), c.expected) << name << " \"" << c.text << "\"";
}

}  // namespace

TEST(Validators, Mobile) {
  // Ten and twelve characters fail on length, and a leading space fails because it takes the place
  // of the "1". The full-width digit shows that the first character is compared as a character,
  // not by its numeric value.
  expectAll(&Manager::validateMobile,
            {
                {"13800138000", true},
                {"19912345678", true},
                {"1abcdefghij", true},  // only the first character and the length count
                {"1380013800", false},
                {"138001380000", false},
                {"23800138000", false},
                {" 3800138000", false},
                {"", false},
                {"１3800138000", false},  // full-width one
            },
            "mobile");
}

TEST(Validators, Nickname) {
  // Two to four characters from U+4E00 to U+9FA5 pass. The character outside the basic plane takes
  // two UTF-16 units, so that text has three units and is refused for its range, not its length.
  // The row ending in a newline matters because a pattern closed with a plain $ would also match
  // just before a final newline.
  expectAll(&Manager::validateNickname,
            {
                {"张", false},
                {"张三", true},
                {"欧阳娜娜", true},
                {"欧阳娜娜娜", false},
                {"张 三", false},
                {"张三a", false},
                {"Tom", false},
                {"买买提·艾力", false},  // the middle dot is not in the range
                {"阿·木", false},
                {"一龥", true},            // both ends of the range
                {"鿿鿿", false},           // past U+9FA5
                {"𠮷野", false},           // a character outside the basic plane
                {"张三\n", false},
                {"", false},
            },
            "nickname");
}

TEST(Validators, IdentityCard) {
  // The rows of 18 characters are written as two adjacent literals, the 17 digits and the check
  // character, which the compiler joins; a comma between them would break the row. The 17 digits
  // are multiplied by the standard weights and summed, and the remainder by 11 picks the check
  // character. For 11010519491231002 the sum is 167, which is 15 times 11 plus 2, so only "X" or
  // "x" fits. The 15-digit form carries no check character and must be digits throughout.
  expectAll(&Manager::validateIdentityCard,
            {
                {"11010119900307001" "1", true},   // remainder 0 -> "1"
                {"11010119900307007" "0", true},   // remainder 1 -> "0"
                {"11010119900307006" "2", true},   // remainder 10 -> "2"
                {"44030419900101123" "3", true},
                {"11010519491231002" "X", true},   // remainder 2 -> "X"
                {"11010519491231002" "x", true},
                {"11010119900307002" "X", true},
                {"11010519491231002" "0", false},  // remainder 2 refuses every digit
                {"11010519491231002" "2", false},
                {"11010519491231002" "9", false},
                {"11010119900307001" "2", false},  // wrong check digit
                {"11010119900307001" "X", false},
                {"21010119900307001" "1", false},  // one of the first 17 digits changed
                {"11010119900307011" "1", false},
                {"110105491231002", true},          // 15 digits: the older card
                {"11010549123100X", false},
                {"1101054912310", false},           // 13
                {"1101054912310021", false},        // 16
                {"11010119900307001", false},       // 17
                {"1101011990030700110", false},     // 19
                {"1101011990030X0011", false},      // "X" not in last place
                {"11010119900307001 ", false},
                {"１１０１０１１９９００３０７００１１", false},  // full-width digits
                {"", false},
            },
            "identity card");
}

TEST(Validators, Email) {
  // The whole text has to match. "comcn" has five letters, and a search that stopped after four of
  // them would let it through. The trailing space is refused too, so a caller that wants to
  // forgive typed blanks must trim the text first.
  expectAll(&Manager::validateEmail,
            {
                {"a.b-c_d%e+f@example.com", true},
                {"user@mail.example.cn", true},
                {"user@example.c", false},
                {"user@example.comcn", false},  // top-level part of 2 to 4 letters
                {"user@@example.com", false},
                {"userexample.com", false},
                {"用户@example.com", false},
                {"user@example.com ", false},
                {"", false},
            },
            "email");
}

TEST(Validators, CarNumberAndType) {
  // A plate has seven characters: a Chinese one, a letter, then five more. The last may be
  // Chinese, as in "沪A1234警", and an underscore is accepted among the others. Six or eight
  // characters fail, and so does a digit in the letter's place.
  expectAll(&Manager::validateCarNo,
            {
                {"京A12345", true},
                {"粤BD1234", true},
                {"沪A1234警", true},
                {"京A_1234", true},
                {"京112345", false},
                {"AA12345", false},
                {"京A1234", false},
                {"京A123456", false},
            },
            "car number");
  // One character is enough here, but the whole text must be Chinese, so the digit in "轿车1" spoils
  // it. The upper end differs from the nickname's, which already refuses U+9FFF.
  expectAll(&Manager::validateCarType,
            {
                {"轿车", true},
                {"鿿", true},  // this one reaches U+9FFF
                {"SUV", false},
                {"轿车1", false},
                {"", false},
            },
            "car type");
}

TEST(Validators, UserNameAndPassword) {
  // Six to 20 ASCII letters and digits pass; the rows at 5, 6, 20 and 21 characters hold both
  // limits. The last row contains six valid digits, but a matching part of the text is not enough.
  expectAll(&Manager::validateUserName,
            {
                {"abc12", false},
                {"abc123", true},
                {"abcdefghij0123456789", true},
                {"abcdefghij01234567890", false},
                {"abc_123", false},
                {"abc 123", false},
                {"用户名123456", false},
            },
            "user name");
  // The same letters and digits are allowed as in a user name, but the upper limit is 18 rather
  // than 20, so the two checks cannot be swapped for each other.
  expectAll(&Manager::validatePassword,
            {
                {"abc12", false},
                {"abc123", true},
                {"abcdefghij01234567", true},
                {"abcdefghij012345678", false},
                {"abc123!", false},
                {"", false},
            },
            "password");
}
