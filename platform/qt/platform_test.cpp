// The widget half of the platform on real widgets: reports, stacking, focus and Enter, boxes, menus.
#include <gtest/gtest.h>

// Qt declares the pixmap cache's total use for its own tests only; the library has it.
#define Q_TEST_QPIXMAPCACHE
#include <QPixmapCache>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/qt/widgets.h"
#include "platform/timer.h"

using namespace platform;

namespace {

FormSpec formSpec(const std::string& name, BorderStyle border = BorderStyle::Single)
{
    return {name, name, 200, 150, border, colors::Black, Font{"MS Sans Serif", 10}};
}

QWidget* topLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

QWidget* widgetNamed(const QString& form, const QString& name)
{
    return topLevel(form)->findChild<QWidget*>(name);
}

// Runs `act` on the modal box as soon as the nested loop of its exec() starts.
void whenModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Notes what the modal box shows, then presses its OK.
void recordAndDismiss(SeenBox& seen)
{
    whenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
        box->button(QMessageBox::Ok)->click();
    });
}

Picture filled(int w, int h, QColor color)
{
    return Picture(w, h, QColor(color).rgba());
}

void activate(TForm& form, const QString& name)
{
    form.show();
    QApplication::setActiveWindow(topLevel(name));
}

}  // namespace

// --- Error reports ------------------------------------------------------------

// The message line follows the error report's full-stop rule.
// Only here: the module's name and address are as each system gives them (Windows: the .exe).
TEST(StartupFailure, ShowsClassModuleAddressAndMessageThenReturnsOne)
{
    const EMCIDeviceError error("The specified file cannot be played on the specified MCI device");
    SeenBox seen;
    recordAndDismiss(seen);
    EXPECT_EQ(startupFailure(error), 1);
    EXPECT_EQ(seen.title, "Application Error");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    const QRegularExpression shape("^Exception EMCIDeviceError in module platform_tests at [0-9A-F]{8,}\\.\\n"
                                   "The specified file cannot be played on the specified MCI device\\.$");
    EXPECT_TRUE(shape.match(seen.text).hasMatch()) << seen.text.toStdString();
}

// The promises every back end shares (the default button and Enter, tab order, radio
// groups, stacking, picture boxes, captures, labels, pictures on scaled screens, the
// boxes, file lookup) are the contract rows of tests/contract/, which this back end plays
// too; what is left here has no counterpart on another system.

// --- Focus and the default button --------------------------------------------------

// How Qt's style paints the default button's frame while focus moves (a grab of the widget).

class DefaultButton : public testing::Test {
protected:
    DefaultButton()
    {
        ok.onClick([this] { ++okPresses; });
        other.onClick([this] { ++otherPresses; });
        other.setTabOrder(2);
        ok.setTabOrder(1);
        hiddenFirst.setTabOrder(0);
        hiddenFirst.hide();
        form.setDefaultButton(&ok);
        activate(form, "EnterForm");
    }

    void pressEnterOn(const QString& name) { QTest::keyClick(widgetNamed("EnterForm", name), Qt::Key_Return); }
    void pressEnterOnFocus()
    {
        QWidget* window = topLevel("EnterForm");
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Return);
    }
    QRadioButton* item(int i) { return widgetNamed("EnterForm", "Group")->findChildren<QRadioButton*>()[i]; }

    TForm form{formSpec("EnterForm")};
    TRadioGroup group{form, "Group", {5, 5, 100, 60}, "Kind", {"One", "Two"}};
    TMemo memo{form, "Memo", {110, 5, 80, 60}, {"line"}};
    TButton hiddenFirst{form, "Hidden", {5, 70, 60, 24}, "Hidden"};
    TButton other{form, "Other", {70, 100, 60, 24}, "Other"};
    TBitBtn ok{form, "OK", {5, 100, 60, 24}};
    int okPresses = 0;
    int otherPresses = 0;
};

// The default button wears its dark frame only while no other push button has the focus.
// Only here: Qt's style paints the frame; Windows swaps the button's style (its own row).
TEST_F(DefaultButton, TheDarkFrameLeavesItWhileAnotherButtonHasTheFocus)
{
    QWidget* okButton = widgetNamed("EnterForm", "OK");
    auto framed = [&] { return (okButton->grab().toImage().pixel(0, okButton->height() / 2) & 0xffffff) == 0; };
    EXPECT_TRUE(framed());
    widgetNamed("EnterForm", "Other")->setFocus();
    EXPECT_FALSE(framed());
    item(0)->setFocus();
    EXPECT_TRUE(framed());
}

// --- Push buttons -------------------------------------------------------------------------

// On a lime form, so that the default button's black frame shows. The focused button is
// the default one; the other has no frame and its bevel on its edge.
// Only here: our Qt style's bevels at ratios 1 and 2; Windows draws its own buttons.
TEST(PushButton, FillsItsRectangleAndTheDefaultFrameLiesInside)
{
    FormSpec spec = formSpec("ButtonForm");
    spec.color = colors::Lime;
    TForm form(spec);
    TBitBtn ok(form, "OK", {10, 10, 60, 24});
    TButton plain(form, "Plain", {80, 10, 60, 24}, "Plain");
    ok.setTabOrder(0);
    plain.setTabOrder(1);
    form.setDefaultButton(&ok);
    activate(form, "ButtonForm");
    QWidget* client = widgetNamed("ButtonForm", "OK")->parentWidget();

    const QRgb lime = 0x00ff00, black = 0x000000, light = 0xffffff, dark = 0x404040;
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << ratio);
        QPixmap shot(client->size() * ratio);
        shot.setDevicePixelRatio(ratio);
        client->render(&shot);
        const QImage image = shot.toImage();
        const int s = int(ratio);
        auto at = [&](int x, int y) { return image.pixel(x, y) & 0xffffff; };
        // OK: the frame on the edge, the bevel inside it.
        EXPECT_EQ(at(10 * s - 1, 20 * s), lime);
        EXPECT_EQ(at(10 * s, 20 * s), black);
        EXPECT_EQ(at(11 * s, 20 * s), light);
        EXPECT_EQ(at(70 * s - 1, 20 * s), black);
        EXPECT_EQ(at(69 * s - 1, 20 * s), dark);
        EXPECT_EQ(at(30 * s, 34 * s - 1), black);
        EXPECT_EQ(at(30 * s, 34 * s), lime);
        // Plain: the bevel on the edge.
        EXPECT_EQ(at(80 * s - 1, 20 * s), lime);
        EXPECT_EQ(at(80 * s, 20 * s), light);
        EXPECT_EQ(at(100 * s, 10 * s), light);
        EXPECT_EQ(at(140 * s - 1, 20 * s), dark);
        EXPECT_EQ(at(100 * s, 34 * s - 1), dark);
        EXPECT_EQ(at(140 * s, 20 * s), lime);
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A click is painted in one frame with what it changes: neither the pressed look nor the
// released look is painted at once. A press is painted in the next frame; a press and a
// release that arrive together, as a quick click's do, are one frame with the click's changes.
// Only here: Qt's paint events; Windows and the page paint when the system does.
TEST(PushButton, AClickIsPaintedInOneFrameWithWhatItChanges)
{
    TForm form(formSpec("ClickForm"));
    TButton tile(form, "Tile", {10, 10, 50, 50}, "7");
    TButton hole(form, "Hole", {62, 10, 50, 50}, "");
    TButton stay(form, "Stay", {10, 70, 60, 24}, "Stay");
    hole.hide();
    const auto moveFrom = [](TButton& from, TButton& to) {
        to.setCaption("7");
        to.show();
        from.hide();
    };
    tile.onClick([&] { moveFrom(tile, hole); });
    hole.onClick([&] { moveFrom(hole, tile); });
    int stays = 0;
    stay.onClick([&] { ++stays; });
    activate(form, "ClickForm");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(topLevel("ClickForm")));

    {
        SCOPED_TRACE("a slow click on a tile");
        QWidget* tileWidget = widgetNamed("ClickForm", "Tile");
        PaintCounter tilePaints(tileWidget);
        QTest::mousePress(tileWidget, Qt::LeftButton);
        EXPECT_EQ(tilePaints.paints, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(tilePaints.paints, 1);  // pressed
        QTest::mouseRelease(tileWidget, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(tilePaints.paints, 1);  // gone, its released look never painted
        EXPECT_TRUE(tileWidget->isHidden());
        EXPECT_TRUE(widgetNamed("ClickForm", "Hole")->isVisible());
    }
    {
        SCOPED_TRACE("a quick click on a tile");
        QWidget* tileWidget = widgetNamed("ClickForm", "Hole");
        PaintCounter tilePaints(tileWidget);
        QTest::mousePress(tileWidget, Qt::LeftButton);
        QTest::mouseRelease(tileWidget, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(tilePaints.paints, 0);
        EXPECT_TRUE(tileWidget->isHidden());
        EXPECT_TRUE(widgetNamed("ClickForm", "Tile")->isVisible());
        EXPECT_TRUE(tileWidget->updatesEnabled());
    }

    auto* stayWidget = qobject_cast<QPushButton*>(widgetNamed("ClickForm", "Stay"));
    PaintCounter stayPaints(stayWidget);
    const QPoint inside = stayWidget->rect().center();
    for (const QPoint release : {inside, QPoint(inside.x(), 60)}) {  // a click, and a drag off the button
        SCOPED_TRACE(release.y() == 60 ? "dragged off" : "clicked");
        stayPaints.paints = 0;
        QTest::mousePress(stayWidget, Qt::LeftButton, {}, inside);
        EXPECT_TRUE(stayWidget->isDown());
        EXPECT_EQ(stayPaints.paints, 0);  // not at once
        QCoreApplication::processEvents();
        EXPECT_EQ(stayPaints.paints, 1);  // in the next frame
        QTest::mouseRelease(stayWidget, Qt::LeftButton, {}, release);
        EXPECT_EQ(stayPaints.paints, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stayPaints.paints, 2);
        EXPECT_FALSE(stayWidget->isDown());
        EXPECT_TRUE(stayWidget->updatesEnabled());
    }
    EXPECT_EQ(stays, 1);
}

// --- The classic system font -------------------------------------------------------------

// Only here: the classic face's strikes as Qt draws them; Windows and the page have the face itself.
class ClassicFont : public testing::Test {
protected:
    void SetUp() override
    {
        if (QFontInfo(widgetNamed("FontForm", "Label")->font()).family() != QLatin1String("MS Sans Serif"))
            GTEST_SKIP() << "the classic system font (Debian's fonts-wine) is not installed";
    }
    TForm form{formSpec("FontForm")};
    TLabel label{form, "Label", {0, 0, 200, 30}};
};

// The strike with the largest character height not above the one asked for; the smallest below them all.
TEST_F(ClassicFont, CharacterHeightPicksTheStrikeTheClassicSystemWould)
{
    const struct {
        int asked;
        int characterHeight;
        int lineHeight;
    } cases[] = {{8, 11, 13}, {10, 11, 13}, {11, 11, 13}, {13, 13, 16}, {15, 13, 16}, {16, 16, 20}, {19, 16, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        label.setFont(Font{"MS Sans Serif", c.asked});
        const QFontMetrics metrics(widgetNamed("FontForm", "Label")->font());
        EXPECT_EQ(metrics.ascent(), c.characterHeight);
        EXPECT_EQ(metrics.height(), c.lineHeight);
    }
}

// Bold is each glyph drawn twice, a pixel apart, and a pixel wider.
TEST_F(ClassicFont, BoldIsOnePixelWiderPerCharacterAndDrawnTwice)
{
    const QString text = QStringLiteral("Выберите OK");
    label.setCaption(text.toStdString());
    QWidget* widget = widgetNamed("FontForm", "Label");
    label.setFont(Font{"MS Sans Serif", 13, false, false, colors::White});
    const int regular = QFontMetrics(widget->font()).horizontalAdvance(text);
    const QImage thin = widget->grab().toImage();
    label.setFont(Font{"MS Sans Serif", 13, true, false, colors::White});
    EXPECT_EQ(QFontMetrics(widget->font()).horizontalAdvance(text), regular + text.size());
    const QImage bold = widget->grab().toImage();
    auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xffffff) == 0xffffff;
        return count;
    };
    EXPECT_GT(inked(bold), inked(thin) * 3 / 2);
}

// On a scaled screen every pixel of the text is its unscaled pixel, enlarged.
TEST_F(ClassicFont, OnAScaledScreenTextIsItsUnscaledPixelsEnlarged)
{
    label.setFont(Font{"MS Sans Serif", 10, false, false, colors::Lime});
    label.setCaption("Отзывы присылайте");
    QWidget* widget = widgetNamed("FontForm", "Label");
    QPixmap unscaled(widget->size());
    unscaled.fill(Qt::black);
    widget->render(&unscaled);
    QPixmap doubled(widget->size() * 2);
    doubled.setDevicePixelRatio(2);
    doubled.fill(Qt::black);
    {
        // A scaled screen's painter may smooth what it enlarges.
        QPainter smoothing(&doubled);
        smoothing.setRenderHint(QPainter::SmoothPixmapTransform);
        widget->render(&smoothing);
    }
    const QImage one = unscaled.toImage();
    const QImage two = doubled.toImage();
    int different = 0;
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x)
            different += two.pixel(x, y) != one.pixel(x / 2, y / 2);
    EXPECT_EQ(different, 0);
    QImage blank(one.size(), one.format());
    blank.fill(Qt::black);
    EXPECT_NE(one, blank);  // there is text to compare
}

// --- The timer ---------------------------------------------------------------------------

// The splash's ticks come at their interval, not where the system's coarse timers round them.
// Only here: Qt's timer type.
TEST(Timer, IsAPreciseTimerAtItsInterval)
{
    TTimer timer(500);
    EXPECT_EQ(timer.impl().timer.timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timer.impl().timer.interval(), 500);
}

// Painting leaves nothing behind that wakes the program later: Qt's icons file their
// pixmaps in the pixmap cache, whose clean-up timer then runs every half minute, and
// Qt converts a picture that is not in the screen's format on every paint, over a pool
// of threads (which each wake to end half a minute later) for more than 96 rows.
// Only here: Qt's pixmap cache and its thread pool.
TEST(Painting, LeavesNoCacheTimerOrThreadBehind)
{
    QPixmapCache::clear();
    const auto threads = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const qsizetype before = threads();
    TForm form(formSpec("PaintForm"));
    TBitBtn ok(form, "Ok", {10, 10, 64, 24});
    TImage opaque(form, "Opaque", {10, 40, 100, 100});
    opaque.setPicture(filled(100, 100, Qt::blue));
    TImage seeThrough(form, "SeeThrough", {120, 40, 100, 100});
    seeThrough.setPicture(filled(100, 100, QColor(0, 0, 255, 128)));
    form.show();
    ok.setEnabled(false);  // the disabled glyph is made from the other
    ok.setEnabled(true);
    QWidget* window = widgetNamed("PaintForm", "Ok")->window();
    const QImage shot = window->grab().toImage();
    QApplication::processEvents();

    EXPECT_EQ(QPixmapCache::totalUsed(), 0);
    if (QDir("/proc/self/task").exists()) {
        EXPECT_EQ(threads(), before);
    }
    const QPoint inOpaque = widgetNamed("PaintForm", "Opaque")->mapTo(window, QPoint(50, 50));
    EXPECT_EQ(shot.pixel(inOpaque) & 0xffffff, 0x0000ffu);
}

// --- The menu ------------------------------------------------------------------------------

// Only here: the menu bar's place above the client area, as Qt lays the window out; the
// menu's promises are contract rows (MainMenu).
class MainMenu : public testing::Test {
protected:
    MainMenu()
    {
        sound.onClick([this] {
            seenChecked = sound.checked();
            sound.setChecked(!sound.checked());
        });
        exit.onClick([this] { ++exits; });
        form.show();
    }

    TForm form{formSpec("MenuForm")};
    TLabel corner{form, "Corner", {0, 0, 10, 10}};
    TMainMenu menu{form};
    TMenuItem& game = menu.addSubmenu("Menufile", "&Игра");
    TMenuItem& sound = menu.addItem(game, "menusounds", "&Звук", Key::F3, true);
    TMenuItem& exit = menu.addItem(game, "fileExit", "&Выход", Key::F10);
    bool seenChecked = false;
    int exits = 0;
};

TEST_F(MainMenu, LiesAboveTheClientArea)
{
    QWidget* window = topLevel("MenuForm");
    const int barHeight = window->findChild<QMenuBar*>()->height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(widgetNamed("MenuForm", "Corner")->mapTo(window, QPoint(0, 0)), QPoint(0, barHeight));
    EXPECT_EQ(window->height(), 150 + barHeight);
}

// Only here: Qt's icon engine and the desktop entry's name.
TEST(ApplicationIcon, LargerSizesAreWholeEnlargementsAndTheDesktopEntryIsNamed)
{
    Picture corner(16, 16, 0xff000000);
    corner.row(3)[5] = 0xffffffff;
    Application::instance().setIcon({corner, Picture(17, 17)});
    const QIcon icon = QApplication::windowIcon();
    QList<int> sizes;
    for (const QSize& size : icon.availableSizes())
        sizes.append(size.width());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, QList<int>({16, 17, 32, 48, 64}));
    const QImage large = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_EQ(large.size(), QSize(64, 64));
    for (const QPoint at : {QPoint(20, 12), QPoint(23, 15)})
        EXPECT_EQ(large.pixel(at), 0xffffffffu) << "the white pixel, four times as large";
    EXPECT_EQ(large.pixel(19, 12), 0xff000000u);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.sdvigayki.Sdvigayki"));
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    Application application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
