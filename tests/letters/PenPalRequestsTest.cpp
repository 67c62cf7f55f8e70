// What the pen-pal requests count as success: the list exactly "Result" 1,
// the actions 1 or more; entries that are no records and a "Data" that is no
// list count as nothing.
#include <gtest/gtest.h>
#include <QJsonDocument>

#include "PenPalRequests.h"
#include "Value.h"

namespace {
QVariant parsed(const char *json) { return QJsonDocument::fromJson(json).toVariant(); }

TEST(PenPalRequestsTest, ListAndActionSuccess) {
  struct Case {
    const char *reply;
    bool transport;
    bool list;
    int rows;
    const char *tag;
    bool action;
  };
  for (const Case &c : {
           Case{R"({"Result":1,"Data":[{"CRUID":"1"},{"CRUID":"2"}],"Tag":7})", true, true, 2, "7", true},
           Case{R"({"Result":"1","Data":[{"CRUID":"1"},3,"x",null]})", true, true, 1, "(null)", true},
           Case{R"({"Result":2,"Data":[{"CRUID":"1"}]})", true, false, 0, "", true},
           Case{R"({"Result":0,"Data":[{"CRUID":"1"}]})", true, false, 0, "", false},
           Case{R"({"Result":-44})", true, false, 0, "", false},
           Case{R"({"Result":1,"Data":{"CRUID":"1"},"Tag":null})", true, true, 0, "<null>", true},
           Case{R"([1,2])", true, false, 0, "", false},
           Case{R"({"Result":1,"Data":[]})", false, false, 0, "", false},
       }) {
    SCOPED_TRACE(c.reply);
    const PenPalRequests::ListReply r = PenPalRequests::readList(parsed(c.reply), c.transport);
    EXPECT_EQ(r.ok, c.list);
    EXPECT_EQ(r.data.size(), c.rows);
    if (r.ok) EXPECT_EQ(r.tag, c.tag);
    EXPECT_EQ(PenPalRequests::actionSucceeded(parsed(c.reply), c.transport), c.action);
  }
}
}  // namespace
