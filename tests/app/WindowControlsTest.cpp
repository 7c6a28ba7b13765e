// SPDX-License-Identifier: GPL-3.0-or-later
// What both windows rely on when they draw the control table: each control is found by
// its id and name, lies inside what holds it, and its parent comes before it. What each
// window shows of it is checked against the window's own table (window and windows tests).
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "app/WindowControls.h"

namespace {

using app::ControlEntry;
using app::Place;

bool Inside(const Place& inner, int width, int height) {
  return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= width &&
         inner.top + inner.height <= height;
}

TEST(WindowControls, EachIsFoundOnceAndLiesInsideWhatHoldsIt) {
  const Place box = app::WindowControl(app::kBoxContrast).place;
  bool boxMade = false;
  std::set<int> ids;
  std::set<std::string> names;
  for (const ControlEntry& entry : app::WindowControls()) {
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(ids.insert(entry.id).second) << "id given twice";
    EXPECT_TRUE(names.insert(entry.name).second) << "name given twice";
    EXPECT_EQ(&app::WindowControl(entry.id), &entry);
    if (entry.inBox) {
      EXPECT_TRUE(boxMade) << "made before the box that holds it";
      EXPECT_TRUE(Inside(entry.place, box.width, box.height));
    } else {
      EXPECT_TRUE(Inside(entry.place, app::kClientSize.width, app::kClientSize.height));
    }
    if (entry.kind == app::ControlKind::GroupBox) boxMade = true;
  }
  EXPECT_EQ(ids.size(), 13u);
  EXPECT_THROW(app::WindowControl(app::kLblCOMPort), std::out_of_range) << "no control of the table";
}

}  // namespace
