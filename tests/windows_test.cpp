// The splash, and the About and How-to-play windows; where the windows open, and the
// push buttons of all three drawn on their rectangles.
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "platform/qt/widgets.h"
#include "tests/window_fixture.h"

namespace test {
namespace {

// These tests drive the program's forms through a common fixture base, find widgets by form and
// object name, and check text, focus, geometry and drawn pixels. The splash tests switch the
// form's timer off during set-up, so that a tick is a direct call; the other two fixtures end the
// splash first, so that the main window lies open. Actions go through menus, keys and clicks or
// straight to the forms, and the resulting Qt windows are then inspected. Within a test the order
// counts, since later steps rely on the window, focus or game state left by earlier ones.
class Splash : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A real tick between two direct calls would move splashstep on and shift the expected
        // text by one, so tests that want the timer switch it on themselves.
        form1->Timer1->setEnabled(false);  // the test ticks it
    }
    // Maps the centre of the widget into window coordinates and asks the window which child lies
    // there, so the answer depends on stacking order and not on the widget's own visible flag.
    QWidget* onTopOf(const QString& name)
    {
        QWidget* window = topLevel("Form1");
        QWidget* w = widget("Form1", name);
        return window->childAt(w->mapTo(window, w->rect().center()));
    }
    // The hit may be the panel itself or something nested in it, and both count as covering. Once
    // the panel is hidden, the lookup falls through to what lies beneath.
    bool covered(const QString& name)
    {
        QWidget* panel = widget("Form1", "Panel1");
        QWidget* top = onTopOf(name);
        return top == panel || panel->isAncestorOf(top);
    }
};

TEST_F(Splash, SpellsPresentsAndEndsOnTheEleventhTick)
{
    const char* const expected[] = {
        "",  // tick 1: step 0
        "P",
        "P    R",
        "P    R    E",
        "P    R    E    S",
        "P    R    E    S    E",
        "P    R    E    S    E    N",
        "P    R    E    S    E    N    T",
        "P    R    E    S    E    N    T    S",
        "P    R    E    S    E    N    T    S",  // step 9: unchanged
    };
    EXPECT_EQ(form1->splashstep, -1);
    EXPECT_TRUE(covered("BitBtn1"));
    // splashstep starts at -1, so tick n leaves it at n - 1: tick 2 is step 1 and shows one
    // letter, tick 9 is step 8 and shows all eight.
    for (int tick = 1; tick <= 10; ++tick) {
        form1->Timer1Timer();
        EXPECT_EQ(text("Label2"), QString::fromUtf8(expected[tick - 1])) << "tick " << tick;
        EXPECT_TRUE(shown("Panel1")) << "tick " << tick;
    }
    // Switched on before the closing tick, so that the check below proves that the tick itself
    // turned the timer off and not the set-up.
    form1->Timer1->setEnabled(true);
    form1->Timer1Timer();
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_FALSE(form1->Timer1->enabled());
    EXPECT_FALSE(covered("BitBtn1"));

    // Shown again later, the window counts on with no further effect.
    form1->hide();
    form1->show();
    EXPECT_TRUE(form1->Timer1->enabled());
    // The eleventh tick left splashstep at 10, and these twenty calls bring it to 30.
    for (int tick = 0; tick < 20; ++tick)
        form1->Timer1Timer();
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_EQ(form1->splashstep, 30);
}

// The real timer runs the splash; the ticks' times are noted, not judged.
TEST_F(Splash, RunsOnAPreciseTimerToTheEleventhTick)
{
    QTimer& timer = form1->Timer1->impl().timer;
    // Qt's default coarse timer may be off by 5 percent, 25 ms at this interval; a precise one
    // keeps to milliseconds.
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timer.interval(), 500);

    QElapsedTimer clock;
    QStringList ticks;
    const QMetaObject::Connection noting =
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ticks.append(QString::number(clock.elapsed())); });
    clock.start();
    form1->Timer1->setEnabled(true);
    // Eleven ticks of 500 ms take about 5.5 s, so the limit leaves room for a slow machine. The
    // wait also runs the event loop, without which the timer would not fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("Panel1"); }, 10000));
    // The lambda refers to the locals clock and ticks, so the connection must not outlast them.
    QObject::disconnect(noting);
    RecordProperty("tick_ms", ticks.join(' ').toStdString());
    EXPECT_EQ(ticks.size(), 11);
    EXPECT_EQ(form1->splashstep, 10);
    EXPECT_FALSE(form1->Timer1->enabled());
}

TEST_F(Splash, CoversTheWholeClientArea)
{
    QWidget* panel = widget("Form1", "Panel1");
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 352, 261));
    EXPECT_TRUE(covered("rgtype"));
    EXPECT_TRUE(covered("Label1"));
    // The logo is drawn in the middle of its box, on black.
    QImage shot = panel->grab().toImage();
    // This pixel lies near the corner, away from the logo, and the mask drops the alpha byte so
    // that the colour alone is compared.
    EXPECT_EQ(shot.pixel(3, 3) & 0xffffff, 0u);
}

// The panel covers the controls but does not take the keyboard from them: Return still presses the
// focused button beneath and swaps BitBtn1 for button1, while the splash stays up.
TEST_F(Splash, EnterAndMenuWorkUnderThePanel)
{
    key(Qt::Key_F2);
    EXPECT_TRUE(shown("Panel1"));
    key(Qt::Key_Return);  // the covered OK button has the focus
    EXPECT_FALSE(shown("BitBtn1"));
    EXPECT_TRUE(shown("button1"));
    EXPECT_TRUE(covered("button1"));
}

class InfoWindows : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
    // The caption must match exactly, ampersand included, because QAction keeps the mnemonic mark
    // in its text. Without a match FAIL leaves this helper alone, and the calling test runs on.
    void triggerMenu(const QString& caption)
    {
        for (QAction* action : topLevel("Form1")->findChildren<QAction*>())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        FAIL() << "no menu item " << caption.toStdString();
    }
    QStringList memoLines(TForm3& form)
    {
        QStringList lines;
        for (const std::string& line : form.Memo1->lines())
            lines.append(QString::fromStdString(line));
        return lines;
    }
};

TEST_F(InfoWindows, OpenFromTheHelpMenuWithTheirLook)
{
    struct Case {
        const char* form;
        const char* caption;
        QSize client;
    };
    const Case cases[] = {
        {"Form2", "О программе", {242, 177}},
        {"Form3", "Как играть", {297, 260}},
    };
    // One window is opened by its menu item and the other by its key, so both ways in are tried.
    triggerMenu(QStringLiteral("&О программе"));
    key(Qt::Key_F1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QWidget* window = topLevel(c.form);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        // QWidget::size() leaves out the frame, so this compares the client area.
        EXPECT_EQ(window->size(), c.client);
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        EXPECT_EQ(window->grab().toImage().pixel(1, 1) & 0xffffff, 0u);  // black
    }
    EXPECT_EQ(text("Label1"), QStringLiteral("Выберите тип игры и нажмите ОК"));  // the game goes on beside them
}

TEST_F(InfoWindows, OkHidesAndTheWindowReopensWhereItWas)
{
    form3->show();
    QWidget* window = topLevel("Form3");
    QWidget* memo = window->findChild<QWidget*>("Memo1");
    // A memo may hand the focus to an inner widget, so a descendant of it is accepted too.
    EXPECT_TRUE(memo == window->focusWidget() || memo->isAncestorOf(window->focusWidget()));
    // Moved off its first place, so that a window centred anew on reopening would fail the
    // comparison below.
    window->move(window->pos() + QPoint(30, 20));
    const QPoint left = window->pos();
    click(window->findChild<QWidget*>("Button1"));
    EXPECT_FALSE(window->isVisible());
    key(Qt::Key_F1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), left);
    EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>("Button1"));
}

TEST_F(InfoWindows, HowToPlayTextAndTypedTextStays)
{
    form3->show();
    const QStringList lines = memoLines(*form3);
    // Fatal on a mismatch, because the checks below index lines up to 36.
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[0], QStringLiteral("Вы что? В Сдвигайки играть не умеете? ;)"));
    EXPECT_EQ(lines[5], QStringLiteral("\"прикручивание\" своего рисунка к "));
    for (int i : {14, 16, 18})
        EXPECT_EQ(lines[i], QString(65, '-'));
    // These two rules end in a space that the three above lack, so trimming line ends would show
    // up here.
    for (int i : {20, 22})
        EXPECT_EQ(lines[i], QString(65, '-') + ' ');
    EXPECT_TRUE(lines[9].contains(QChar(0x0425)));  // 200Х200 with the Cyrillic Kha
    // The Latin letter looks the same on screen, so it is ruled out by its code.
    EXPECT_FALSE(lines[9].contains('X'));
    EXPECT_EQ(lines[36], QStringLiteral("Пользуйтесь!"));

    QWidget* memo = topLevel("Form3")->findChild<QWidget*>("Memo1");
    QWidget* editor = topLevel("Form3")->focusWidget();
    ASSERT_TRUE(editor == memo || memo->isAncestorOf(editor));
    QTest::keyClicks(editor, "abc");
    // Hiding and showing again must not load the original text over what was typed.
    form3->Button1Click();
    form3->show();
    EXPECT_TRUE(memoLines(*form3).join('\n').contains("abc"));
}

TEST_F(InfoWindows, AboutMemoIsReadOnly)
{
    form2->show();
    const std::vector<std::string> before = form2->Memo1->lines();
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[0], "Разработчик:");
    EXPECT_EQ(before[3], "Отзывы присылайте по адресам:");
    QWidget* memo = topLevel("Form2")->findChild<QWidget*>("Memo1");
    QWidget* editor = topLevel("Form2")->focusWidget();
    // The keys must really go to the memo; otherwise unchanged text would prove nothing about its
    // being read-only.
    ASSERT_TRUE(editor == memo || memo->isAncestorOf(editor));
    QTest::keyClicks(editor, "abc");
    EXPECT_EQ(form2->Memo1->lines(), before);
}

// Every line in view, none wrapped, in the classic system font.
TEST_F(InfoWindows, AboutMemoShowsItsSixLinesWhole)
{
    form2->show();
    auto* memo = topLevel("Form2")->findChild<QTextEdit*>("Memo1");
    ASSERT_NE(memo, nullptr);
    // QFontInfo tells which font is really in use, while font() tells only what was asked for;
    // with a substitute the line widths would say nothing.
    if (QFontInfo(memo->font()).family() != QLatin1String("MS Sans Serif"))
        GTEST_SKIP() << "the classic system font (Debian's fonts-wine) is not installed";
    const QRectF visible = memo->viewport()->rect();
    const QPointF scrolled(memo->horizontalScrollBar()->value(), memo->verticalScrollBar()->value());
    QTextDocument* document = memo->document();
    ASSERT_EQ(document->blockCount(), 6);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        ASSERT_EQ(block.layout()->lineCount(), 1);
        // The line's rectangle is relative to its block: adding the layout's position gives
        // document coordinates, and taking off the scroll offsets gives those of the viewport.
        const QRectF line = block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position() - scrolled);
        EXPECT_TRUE(line.left() >= visible.left() && line.right() <= visible.right() && line.top() >= visible.top()
                    && line.bottom() <= visible.bottom())
            << "line at " << line.x() << ", " << line.y() << ", " << line.width() << " x " << line.height();
    }
}

// Centred by the frame on the first show; the taskbar's text is the program's title.
TEST_F(InfoWindows, OpenWithTheirFramesCentredAndTheProgramsIconName)
{
    form2->show();
    form3->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* name : {"Form1", "Form2", "Form3"}) {
        SCOPED_TRACE(name);
        QWidget* window = topLevel(name);
        const QRect frame = window->frameGeometry();
        // The frame is centred, not the client area, within the screen less its taskbars: an area
        // 1024 wide and a frame 250 wide leave 387 on the left.
        EXPECT_EQ(frame.topLeft(),
                  area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2));
        EXPECT_EQ(window->windowIconText(), QStringLiteral("Sdvigayki"));
    }
    EXPECT_EQ(topLevel("Form1")->windowTitle(), QStringLiteral("Сдвигайки"));
}

TEST_F(InfoWindows, MenuShortcutsWorkWhileOneIsActive)
{
    form3->show();
    // QApplication::focusWidget() belongs to the active window, so Form3 is made active before the
    // key is sent to it.
    QApplication::setActiveWindow(topLevel("Form3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(form1->game.soundon, 0);
}

// Each push button's bevel, or the default one's frame, lies on the edge of its rectangle.
class PushButtons : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        endSplash();
    }
    void expectOnTheirRectangles(const char* form, const std::vector<std::pair<QString, QRect>>& buttons)
    {
        const QRgb light = 0xffffff;
        const QRgb dark = 0x404040;
        const QRgb black = 0x000000;  // the windows' colour, and the default frame's
        for (const auto& [name, r] : buttons) {
            SCOPED_TRACE(name.toStdString());
            auto* button = topLevel(form)->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isVisible());
            // The parent is grabbed and not the button, because the rectangles are in the parent's
            // coordinates and the pixel just outside must be seen too.
            const QImage client = button->parentWidget()->grab().toImage();
            auto at = [&](QPoint p) { return client.pixel(p) & 0xffffff; };
            struct Edge {
                QPoint on;
                QPoint in;
                QRgb bevel;
            };
            // QRect's right and bottom are the last pixels inside: {143, 196, 64, 24} is tested at
            // columns 143 and 206 and at rows 196 and 219. The second point of an edge is one step
            // inwards.
            const Edge edges[] = {
                {{r.left(), r.center().y()}, {1, 0}, light},
                {{r.center().x(), r.top()}, {0, 1}, light},
                {{r.right(), r.center().y()}, {-1, 0}, dark},
                {{r.center().x(), r.bottom()}, {0, -1}, dark},
            };
            for (const Edge& e : edges) {
                // A default button has black on the edge and its bevel one pixel further in; for
                // the others the bevel is on the edge, with the black window one pixel outside.
                if (button->isDefault()) {
                    EXPECT_EQ(at(e.on), black);
                    EXPECT_EQ(at(e.on + e.in), e.bevel);
                } else {
                    EXPECT_EQ(at(e.on), e.bevel);
                    EXPECT_EQ(at(e.on - e.in), black);
                }
            }
        }
    }
};

TEST_F(PushButtons, AreDrawnOnTheirTableRectangles)
{
    expectOnTheirRectangles("Form1", {{"BitBtn1", {143, 196, 64, 24}}});
    startGame(0, 1);
    std::vector<std::pair<QString, QRect>> board{{"Button2", {250, 165, 75, 26}}};
    // Four cells to a row, 52 pixels apart and 50 wide, which leaves black between neighbours: b6
    // is in column 1 of row 1, at 67, 67.
    for (int k = 1; k <= 15; ++k)
        board.push_back({"b" + QString::number(k), {15 + 52 * ((k - 1) % 4), 15 + 52 * ((k - 1) / 4), 50, 50}});
    expectOnTheirRectangles("Form1", board);
    click("b1");  // focused, the cell has the default frame
    expectOnTheirRectangles("Form1", {{"b1", {15, 15, 50, 50}}});
    click("Button2");
    expectOnTheirRectangles("Form1", {{"button1", {250, 165, 75, 26}}});

    form2->show();
    expectOnTheirRectangles("Form2", {{"button1", {91, 143, 61, 24}}});
    form3->show();
    expectOnTheirRectangles("Form3", {{"Button1", {111, 227, 75, 25}}});
}

}  // namespace
}  // namespace test
