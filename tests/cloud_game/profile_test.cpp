#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/debug/profile.h"

namespace vuvodez::test {
namespace {

TEST(ProfileTest, TheDumpHasALinePerRecordInTheProfilersOrder) {
  const Value records = parse(R"([{"point":"C","name":"tick","flag":"L","source":"a.lua","line":12,"count":3,
                                   "all_cost":0.5,"ave_cost":0.25,"percent":0.123456}])");
  EXPECT_EQ(ScriptProfile::dump_text(records),
            "------- dump profile -------\n"
            "[1] C name:tick file:[L]a.lua:12 count:3 total:0.500000s ave:0.250000s percent:12.35%");
  EXPECT_EQ(ScriptProfile::dump_text(list()), "------- dump profile -------");
}

}  // namespace
}  // namespace vuvodez::test
