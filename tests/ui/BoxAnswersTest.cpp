// What each box of our own answers to Enter, Esc and its close box, with the
// application as its host and without one (a plain loop of its own): each
// box has its own answers for Esc and the close box.
#include "support/BoxAnswer.h"
#include "ui/Application.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BoxAnswers, EnterEscAndTheCloseBoxGiveEachBoxItsOwnAnswer) {
    using qdtest::BoxReply;
    const struct {
        const char* what;
        TModalResult (*box)(const std::string&);
        BoxReply reply;
        TModalResult answer;
    } cases[] = {
        {"information, Enter", InformationBox, BoxReply::Enter, TModalResult::OK},
        {"information, Esc", InformationBox, BoxReply::Escape, TModalResult::OK},
        {"information, close box", InformationBox, BoxReply::CloseBox, TModalResult::Cancel},
        {"confirmation, Enter", ConfirmationBox, BoxReply::Enter, TModalResult::OK},
        {"confirmation, Esc", ConfirmationBox, BoxReply::Escape, TModalResult::Cancel},
        {"confirmation, close box", ConfirmationBox, BoxReply::CloseBox, TModalResult::Cancel},
        {"warning, Enter", WarningBox, BoxReply::Enter, TModalResult::Yes},
        {"warning, Esc", WarningBox, BoxReply::Escape, TModalResult::No},
        {"warning, close box", WarningBox, BoxReply::CloseBox, TModalResult::Cancel},
    };
    for (const bool hosted : {true, false}) {
        SCOPED_TRACE(hosted ? "with the application" : "without an application");
        const auto app = hosted ? std::make_unique<TApplication>() : nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            qdtest::BoxAnswerer answerer(c.reply);
            const TModalResult answer = c.box("Go on?");
            const auto seen = answerer.Finish();
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_FALSE(seen[0].replyIgnored) << "the box did not take the key";
            EXPECT_EQ(static_cast<int>(answer), static_cast<int>(c.answer));
        }
    }
}

} // namespace
