/*
 * Runs a table of platform, display and wayland texts through forms::NoDisplayMessage and checks
 * whether a message comes back and, if so, which words it must hold.
 */
#include "forms/display_check.h"

#include <gtest/gtest.h>

namespace {

TEST(NoDisplayMessage, OnlyWhenQtWouldFindNoDisplay) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool message;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"", "", "", true},  // set but empty is as good as unset
        {nullptr, ":0", nullptr, false},
        {nullptr, nullptr, "wayland-0", false},
        {"offscreen", nullptr, nullptr, false},  // a platform asked for is Qt's business
        {"xcb", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        // Null shows as "-", so a failing row with nulls can be told from the row of empty texts.
        SCOPED_TRACE(testing::Message()
                     << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-")
                     << " " << (c.wayland ? c.wayland : "-"));
        const auto message = forms::NoDisplayMessage(c.platform, c.display, c.wayland);
        // Checked in both directions: a row with false must give no value at all, not an empty
        // text.
        EXPECT_EQ(message.has_value(), c.message);
        if (message) {
            EXPECT_NE(message->find("no display"), std::string::npos);
            EXPECT_NE(message->find("xvfb-run"), std::string::npos);
            EXPECT_NE(message->find("quivvel-render"), std::string::npos);
            EXPECT_EQ(message->find('\n'), std::string::npos);  // one line
        }
    }
}

}  // namespace
