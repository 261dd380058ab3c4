#include "model/Doc.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace {

// The grid is scanned row by row but errors are listed by column, then row, then side; the
// regrouping must keep both inner orders.
TEST(CDoc_CheckErrors, OrderIsColumnThenRowThenSide) {
    CDoc doc;
    for (const CNode& n : {MakeNode(Turn, 4, 4, 0),         // open Up and Right: two sides, one cell
                           MakeNode(RoadEnd, 4, 1, Down),   // same column, higher row
                           MakeNode(RoadEnd, 3, 9, Left)})  // lower row, but an earlier column
        ASSERT_NE(doc.AddNode(n), nullptr);
    EXPECT_EQ(doc.m_errors,
              (std::vector<Rect>{{3, 9, 3, 10}, {4, 2, 5, 2}, {4, 4, 5, 4}, {5, 4, 5, 5}}));
}

} // namespace
