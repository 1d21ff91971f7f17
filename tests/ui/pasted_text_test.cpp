// Texts pasted into the settings boxes with characters a message cannot carry as they
// are.
#include <QClipboard>
#include <QGuiApplication>

#include "ui/application.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

TEST_F(WindowTest, APastedNulShowsAsAMarkAndDoesNotCutTheMessage) {
    const QString withNul = QStringLiteral("1") + QChar(u'\u0000') + QStringLiteral("2");
    open();
    for (const char* field : {"Edit4", "Edit5", "Edit1", "Edit2", "Edit3"}) {
        SCOPED_TRACE(field);
        QLineEdit* box = edit(field);
        const QString good = box->text();
        box->clear();
        QGuiApplication::clipboard()->setText(withNul);
        box->paste();
        ASSERT_EQ(box->text(), withNul) << "the box did not take the pasted NUL";

        closeNextBox();
        clickGenerate();
        ASSERT_TRUE(seenBox.appeared);
        EXPECT_EQ(seenBox.text.toStdString(), "'1\u24002' is not a valid integer value.");
        box->setText(good);
    }
}

// Every other text reaches the engine as its plain UTF-8, so its message stays the
// engine's own.
TEST(EngineText, IsTheUtf8OfTheTextWithOnlyNulReplaced) {
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("128"), "128"},
        {QString::fromUtf8("тридцать"), "тридцать"},
        {QStringLiteral(" $1F "), " $1F "},
        {QStringLiteral("a\tb\x7f"), "a\tb\x7f"},
        {QString(QChar(u'\u0000')), "\u2400"},
        {QString::fromUtf8("\u2400"), "\u2400"},
        {QStringLiteral(""), ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(engineText(text), expected) << text.toStdString();
}

}  // namespace
}  // namespace ui::testing
