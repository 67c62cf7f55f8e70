/*
 * Makes emoji strings from code points, either as a list driven by ChatEmoticonTable or one at a
 * time through the named operations. Both ways end in Emoji::emojiWithCode, which does the
 * encoding. Emoji::allEmoji calls back into the list made here, but emojiWithCode calls nothing in
 * this class, so the two classes do not recurse. Nothing is cached: a call builds its strings anew
 * and leaves no state behind. The named operations do not feed the list, so a new one adds nothing
 * to it; a new table pair does.
 */
#include "EmojiEmoticons.h"

#include "ChatEmoticonTable.h"
#include "Emoji.h"

// Position in the result follows position in the table, and FacialView uses that position as the
// key's index and tag. Reordering the table therefore moves the keys of the emoji panel. A code
// point listed twice would appear twice, since nothing here removes duplicates.
QStringList EmojiEmoticons::allEmoticons() {
  QStringList list;
  // One allocation serves the whole list, as each pair adds exactly one entry; the cast turns the
  // table's size into the int used here.
  list.reserve(int(ChatEmoticonTable::kPairs.size()));
  // Only the pair's code point is read here.
  for (const ChatEmoticonTable::Pair &p : ChatEmoticonTable::kPairs) list << Emoji::emojiWithCode(p.codePoint);
  return list;
}

// The block starts here: 0x1F600 encodes as F0 9F 98 80. In the returned QString it is the
// surrogate pair D83D DE00, so size() is 2 although one character is drawn; code that cuts or
// deletes text must take both units together.
QString EmojiEmoticons::grinningFace() { return Emoji::emojiWithCode(0x1F600); }
QString EmojiEmoticons::grinningFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F601); }
QString EmojiEmoticons::faceWithTearsOfJoy() { return Emoji::emojiWithCode(0x1F602); }
QString EmojiEmoticons::smilingFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F603); }
QString EmojiEmoticons::smilingFaceWithOpenMouthAndSmilingEyes() { return Emoji::emojiWithCode(0x1F604); }
QString EmojiEmoticons::smilingFaceWithOpenMouthAndColdSweat() { return Emoji::emojiWithCode(0x1F605); }
QString EmojiEmoticons::smilingFaceWithOpenMouthAndTightlyClosedEyes() { return Emoji::emojiWithCode(0x1F606); }
QString EmojiEmoticons::smilingFaceWithHalo() { return Emoji::emojiWithCode(0x1F607); }
QString EmojiEmoticons::smilingFaceWithHorns() { return Emoji::emojiWithCode(0x1F608); }
QString EmojiEmoticons::winkingFace() { return Emoji::emojiWithCode(0x1F609); }
QString EmojiEmoticons::smilingFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F60A); }
QString EmojiEmoticons::faceSavouringDeliciousFood() { return Emoji::emojiWithCode(0x1F60B); }
QString EmojiEmoticons::relievedFace() { return Emoji::emojiWithCode(0x1F60C); }
QString EmojiEmoticons::smilingFaceWithHeartShapedEyes() { return Emoji::emojiWithCode(0x1F60D); }
QString EmojiEmoticons::smilingFaceWithSunglasses() { return Emoji::emojiWithCode(0x1F60E); }
QString EmojiEmoticons::smirkingFace() { return Emoji::emojiWithCode(0x1F60F); }
// Up to 0x1F63F only the last byte changes, being 0x80 plus the low six bits: 0x10 here gives F0
// 9F 98 90.
QString EmojiEmoticons::neutralFace() { return Emoji::emojiWithCode(0x1F610); }
QString EmojiEmoticons::expressionlessFace() { return Emoji::emojiWithCode(0x1F611); }
QString EmojiEmoticons::unamusedFace() { return Emoji::emojiWithCode(0x1F612); }
QString EmojiEmoticons::faceWithColdSweat() { return Emoji::emojiWithCode(0x1F613); }
QString EmojiEmoticons::pensiveFace() { return Emoji::emojiWithCode(0x1F614); }
QString EmojiEmoticons::confusedFace() { return Emoji::emojiWithCode(0x1F615); }
QString EmojiEmoticons::confoundedFace() { return Emoji::emojiWithCode(0x1F616); }
QString EmojiEmoticons::kissingFace() { return Emoji::emojiWithCode(0x1F617); }
QString EmojiEmoticons::faceThrowingAKiss() { return Emoji::emojiWithCode(0x1F618); }
QString EmojiEmoticons::kissingFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F619); }
QString EmojiEmoticons::kissingFaceWithClosedEyes() { return Emoji::emojiWithCode(0x1F61A); }
QString EmojiEmoticons::faceWithStuckOutTongue() { return Emoji::emojiWithCode(0x1F61B); }
QString EmojiEmoticons::faceWithStuckOutTongueAndWinkingEye() { return Emoji::emojiWithCode(0x1F61C); }
QString EmojiEmoticons::faceWithStuckOutTongueAndTightlyClosedEyes() { return Emoji::emojiWithCode(0x1F61D); }
QString EmojiEmoticons::disappointedFace() { return Emoji::emojiWithCode(0x1F61E); }
QString EmojiEmoticons::worriedFace() { return Emoji::emojiWithCode(0x1F61F); }
// The low six bits are 0x20, so the last byte is A0 and the UTF-16 pair is D83D DE20.
QString EmojiEmoticons::angryFace() { return Emoji::emojiWithCode(0x1F620); }
QString EmojiEmoticons::poutingFace() { return Emoji::emojiWithCode(0x1F621); }
QString EmojiEmoticons::cryingFace() { return Emoji::emojiWithCode(0x1F622); }
QString EmojiEmoticons::perseveringFace() { return Emoji::emojiWithCode(0x1F623); }
QString EmojiEmoticons::faceWithLookOfTriumph() { return Emoji::emojiWithCode(0x1F624); }
QString EmojiEmoticons::disappointedButRelievedFace() { return Emoji::emojiWithCode(0x1F625); }
QString EmojiEmoticons::frowningFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F626); }
QString EmojiEmoticons::anguishedFace() { return Emoji::emojiWithCode(0x1F627); }
QString EmojiEmoticons::fearfulFace() { return Emoji::emojiWithCode(0x1F628); }
QString EmojiEmoticons::wearyFace() { return Emoji::emojiWithCode(0x1F629); }
QString EmojiEmoticons::sleepyFace() { return Emoji::emojiWithCode(0x1F62A); }
QString EmojiEmoticons::tiredFace() { return Emoji::emojiWithCode(0x1F62B); }
QString EmojiEmoticons::grimacingFace() { return Emoji::emojiWithCode(0x1F62C); }
QString EmojiEmoticons::loudlyCryingFace() { return Emoji::emojiWithCode(0x1F62D); }
QString EmojiEmoticons::faceWithOpenMouth() { return Emoji::emojiWithCode(0x1F62E); }
QString EmojiEmoticons::hushedFace() { return Emoji::emojiWithCode(0x1F62F); }
QString EmojiEmoticons::faceWithOpenMouthAndColdSweat() { return Emoji::emojiWithCode(0x1F630); }
QString EmojiEmoticons::faceScreamingInFear() { return Emoji::emojiWithCode(0x1F631); }
QString EmojiEmoticons::astonishedFace() { return Emoji::emojiWithCode(0x1F632); }
QString EmojiEmoticons::flushedFace() { return Emoji::emojiWithCode(0x1F633); }
QString EmojiEmoticons::sleepingFace() { return Emoji::emojiWithCode(0x1F634); }
QString EmojiEmoticons::dizzyFace() { return Emoji::emojiWithCode(0x1F635); }
QString EmojiEmoticons::faceWithoutMouth() { return Emoji::emojiWithCode(0x1F636); }
QString EmojiEmoticons::faceWithMedicalMask() { return Emoji::emojiWithCode(0x1F637); }
// The first three cat faces lie 0x37 above their human counterparts: 0x1F601 + 0x37 = 0x1F638. The
// next one breaks the pattern, 0x1F63B against 0x1F60D, so a cat's code can't be worked out from
// the human face.
QString EmojiEmoticons::grinningCatFaceWithSmilingEyes() { return Emoji::emojiWithCode(0x1F638); }
QString EmojiEmoticons::catFaceWithTearsOfJoy() { return Emoji::emojiWithCode(0x1F639); }
QString EmojiEmoticons::smilingCatFaceWithOpenMouth() { return Emoji::emojiWithCode(0x1F63A); }
QString EmojiEmoticons::smilingCatFaceWithHeartShapedEyes() { return Emoji::emojiWithCode(0x1F63B); }
QString EmojiEmoticons::catFaceWithWrySmile() { return Emoji::emojiWithCode(0x1F63C); }
QString EmojiEmoticons::kissingCatFaceWithClosedEyes() { return Emoji::emojiWithCode(0x1F63D); }
QString EmojiEmoticons::poutingCatFace() { return Emoji::emojiWithCode(0x1F63E); }
// The last code with 98 as its third byte: the low six bits are all set, giving F0 9F 98 BF.
QString EmojiEmoticons::cryingCatFace() { return Emoji::emojiWithCode(0x1F63F); }
// The low six bits wrap to zero and carry into the third byte, giving F0 9F 99 80.
QString EmojiEmoticons::wearyCatFace() { return Emoji::emojiWithCode(0x1F640); }
// The codes jump by five here, from 0x1F640 to 0x1F645, so an operation's place in this run does
// not give its code. The bytes are F0 9F 99 85.
QString EmojiEmoticons::faceWithNoGoodGesture() { return Emoji::emojiWithCode(0x1F645); }
QString EmojiEmoticons::faceWithOkGesture() { return Emoji::emojiWithCode(0x1F646); }
QString EmojiEmoticons::personBowingDeeply() { return Emoji::emojiWithCode(0x1F647); }
QString EmojiEmoticons::seeNoEvilMonkey() { return Emoji::emojiWithCode(0x1F648); }
QString EmojiEmoticons::hearNoEvilMonkey() { return Emoji::emojiWithCode(0x1F649); }
QString EmojiEmoticons::speakNoEvilMonkey() { return Emoji::emojiWithCode(0x1F64A); }
QString EmojiEmoticons::happyPersonRaisingOneHand() { return Emoji::emojiWithCode(0x1F64B); }
QString EmojiEmoticons::personRaisingBothHandsInCelebration() { return Emoji::emojiWithCode(0x1F64C); }
QString EmojiEmoticons::personFrowning() { return Emoji::emojiWithCode(0x1F64D); }
QString EmojiEmoticons::personWithPoutingFace() { return Emoji::emojiWithCode(0x1F64E); }
// The end of the block: F0 9F 99 8F, or D83D DE4F in UTF-16.
QString EmojiEmoticons::personWithFoldedHands() { return Emoji::emojiWithCode(0x1F64F); }
