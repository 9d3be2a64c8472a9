/*
 * Checks the editing copy of the status table: rows are read and stored by their position on the
 * current page, and edits reach a Settings only through saveInto.
 */
#include "core/view/status_working_copy.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

TEST(StatusWorkingCopyTest, PagesShowOneToTwoHundredThenTheLastSevenAndTheEmergencies) {
    StatusWorkingCopy work(Settings::defaults());
    EXPECT_EQ(work.rows().front().number, 1);
    EXPECT_EQ(work.rows().back().number, 10);
    EXPECT_EQ(work.rows().front().text, "Status=1");
    work.setPage(kStatusLastPage);
    const auto last = work.rows();
    EXPECT_EQ(last.at(6).number, 207);
    EXPECT_EQ(last.at(7).number, 224);
    EXPECT_EQ(last.at(9).number, 226);
    EXPECT_EQ(last.at(9).text, "Emergency Terminated");
    EXPECT_TRUE(last.at(9).high);
    // A page past the end is held at the last one.
    work.setPage(kStatusLastPage + 5);
    EXPECT_EQ(work.page(), kStatusLastPage);
}

TEST(StatusWorkingCopyTest, EditsOfSeveralPagesReachTheRunningTableOnlyWhenSaved) {
    Settings running = Settings::defaults();
    StatusWorkingCopy work(running);
    work.storeRow(0, "  Out of service ", true);
    // Pages count from 0 with ten rows each, so page 5 starts at 51 and its row 9 is number 60.
    work.setPage(5);
    EXPECT_EQ(work.rows().front().number, 51);
    work.storeRow(9, "   ", false);
    EXPECT_EQ(running.statusText.at(1), "Status=1") << "nothing changes before the save";

    work.setPage(0);
    EXPECT_EQ(work.rows().front().text, "  Out of service ") << "kept as typed while editing";
    work.saveInto(running);
    // Saving trims the text, so the row of blanks stored for number 60 becomes empty.
    EXPECT_EQ(running.statusText.at(1), "Out of service");
    EXPECT_TRUE(running.statusHigh.at(1));
    EXPECT_EQ(running.statusText.at(60), "");
}

TEST(StatusWorkingCopyTest, NumbersOffThePagesAreNeverTouched) {
    Settings running = Settings::defaults();
    running.statusText.at(0) = "zero";
    running.statusText.at(210) = "kept";
    StatusWorkingCopy work(running);
    Settings saved = running;
    // The target changes after the copy was taken, so a save that wrote the whole table would
    // bring "kept" back.
    saved.statusText.at(210) = "other";
    work.saveInto(saved);
    EXPECT_EQ(saved.statusText.at(210), "other");
    EXPECT_EQ(saved.statusText.at(0), "zero");
}

}  // namespace
}  // namespace mvs
