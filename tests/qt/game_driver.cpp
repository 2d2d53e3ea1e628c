// The game-level tests' driver for the Qt back end: Qt's test events to the real
// widgets, found by their object names; what the screen shows read from their grabs.
#include "tests/game_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/exception.h"
#include "platform/qt/widgets.h"
#include "tests/game/folder.h"
#include "tests/qt/widget_input.h"
#include "tests/support/form1_probe.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace test {

namespace {

// The widget of a named control, or the form's client area for "".
QWidget* find(const std::string& form, const std::string& control)
{
    // Shown and hidden forms are both found, so a control can be looked up before its form is
    // first shown. A null result means no such form or no such control, and callers that don't
    // test for it need both to exist.
    QWidget* top = topLevel(form);
    if (!top)
        return nullptr;
    if (!control.empty())
        return top->findChild<QWidget*>(qt(control));
    // The client area is not looked up by a name of its own. It is taken as the parent of a
    // control expected to lie directly in it: BitBtn1 on Form1, Memo1 on the other forms. If that
    // control is not there, the window itself stands in.
    QWidget* any = top->findChild<QWidget*>(form == "Form1" ? "BitBtn1" : "Memo1");
    return any ? any->parentWidget() : top;
}

// The name of the control a widget belongs to: itself or the nearest named widget above it.
std::string controlOf(QWidget* w)
{
    // Names starting with "qt_" belong to Qt's inner widgets, such as a scroll area's viewport.
    // Skipping them makes a hit inside a memo answer with the memo's name.
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            return utf8(w->objectName());
    // The climb stops at the window, so a widget with no named parent below it gives the form's
    // name, and null gives "".
    return w ? utf8(w->objectName()) : std::string();
}

Rect rectOf(const QRect& r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }

std::string formOf(QWidget* w)
{
    return w ? utf8(w->window()->objectName()) : std::string();
}

class QtDriver final : public GameDriver {
public:
    // A box's message is the text of all its labels, joined by line breaks: labels "A", "" and "B"
    // give "A\nB". A label that holds only a picture has an empty text and adds nothing.
    QtDriver()
        : m_boxes([](QWidget* box) {
              QString text;
              for (QLabel* label : box->findChildren<QLabel*>())
                  if (!label->text().isEmpty())
                      text += (text.isEmpty() ? "" : "\n") + label->text();
              return utf8(text.replace("\r\n", "\n"));
          })
    {
    }

    std::string backEnd() override { return "qt"; }

    // The folder is made before the forms and outlives them in stop(). Each global pointer is set
    // only after its form's constructor has returned, so TForm2's constructor can already use
    // Form1 but not yet Form2. An exception from a form's constructor leaves this method, unlike
    // in remakeMainForm().
    void start() override
    {
        m_folder = std::make_unique<GameFolder>();
        makeForm1();
        m_form2 = std::make_unique<TForm2>();
        Form2 = m_form2.get();
        m_form3 = std::make_unique<TForm3>();
        Form3 = m_form3.get();
        showMain();
    }

    // Takes down in the reverse order of start(), the folder after the last form. Resetting the
    // answerer drops the recorded boxes and goes back to answering with Enter, so nothing carries
    // over into the next start().
    void stop() override
    {
        m_form3.reset();
        m_form2.reset();
        m_form1.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        m_folder.reset();
        m_boxes.reset();
    }

    void removeFile(const std::string& name) override { m_folder->remove(name); }
    void restoreFile(const std::string& name) override { m_folder->restore(name); }
    void renameFile(const std::string& from, const std::string& to) override { m_folder->rename(from, to); }

    std::string remakeMainForm() override
    {
        // The old form is gone before the new one is built, so the two never exist side by side.
        // If the constructor throws, m_form1 and Form1 both stay null, and the methods that use
        // m_form1 can't be called until a later remake succeeds. An empty result means success.
        m_form1.reset();
        Form1 = nullptr;
        try {
            makeForm1();
        } catch (const platform::EMCIDeviceError& e) {
            return std::string("EMCIDeviceError: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
        showMain();
        return {};
    }

    // Calls the handler directly rather than through a timer event, so a tick works while the
    // timer is off, as showMain() leaves it.
    void tick() override { m_form1->Timer1Timer(); }
    bool timerEnabled() override { return m_form1->Timer1->enabled(); }
    void setTimerEnabled(bool enabled) override { m_form1->Timer1->setEnabled(enabled); }
    int timerInterval() override { return m_form1->Timer1->impl().timer.interval(); }
    void wait(int milliseconds) override { QTest::qWait(milliseconds); }

    int state(const std::string& name) override
    {
        if (const std::optional<int> value = form1State(*m_form1, name))
            return *value;
        // An unknown name fails the test but does not stop it; the 0 only lets the caller go on
        // and is no real state.
        ADD_FAILURE() << "no state " << name;
        return 0;
    }

    void arrange(const std::string& board) override { arrangeCells(*m_form1, board); }

    void show(const std::string& form) override
    {
        // Must stand before the show: its constructor notes which windows are visible now, and its
        // destructor, at the end of the method, activates the one that has come up since.
        Activating activating;
        formObject(form).show();
    }
    void hide(const std::string& form) override { formObject(form).hide(); }
    bool exists(const std::string& form, const std::string& control) override { return find(form, control) != nullptr; }
    bool shown(const std::string& form, const std::string& control) override
    {
        // With "" the question is about the window, not its client area. Qt counts a widget as
        // visible only if its parents are too, so a control on a hidden form is not shown; a
        // missing one is not shown either.
        QWidget* w = control.empty() ? topLevel(form) : find(form, control);
        return w && w->isVisible();
    }
    bool enabled(const std::string& form, const std::string& control) override
    {
        QWidget* w = control.empty() ? topLevel(form) : find(form, control);
        return w && w->isEnabled();
    }

    std::string focus() override
    {
        // Gives "Form1.BitBtn1" for a control, the bare form name when the window itself has the
        // focus, and "" when nothing has it.
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return {};
        if (w->isWindow())
            return utf8(w->objectName());
        // A radio item is its group's; the memo's editor is the memo's.
        if (qobject_cast<QRadioButton*>(w))
            w = w->parentWidget();
        return formOf(w) + "." + controlOf(w);
    }

    std::string activeForm() override
    {
        QWidget* w = QApplication::activeWindow();
        return w ? utf8(w->objectName()) : std::string();
    }

    std::string text(const std::string& form, const std::string& control) override
    {
        if (control.empty()) {
            QWidget* top = topLevel(form);
            return top ? utf8(top->windowTitle()) : std::string();
        }
        // A missing control reads as "", the same as an empty one, because shownText() accepts
        // null. Use exists() to tell them apart.
        return shownText(find(form, control));
    }

    std::string iconText(const std::string& form) override { return utf8(topLevel(form)->windowIconText()); }
    bool hasCloseButton(const std::string& form) override
    {
        const Qt::WindowFlags flags = topLevel(form)->windowFlags();
        // On some platforms the system menu hint brings a close button with it, so either flag
        // counts.
        return flags.testFlag(Qt::WindowCloseButtonHint) || flags.testFlag(Qt::WindowSystemMenuHint);
    }
    Rect frame(const std::string& form) override { return rectOf(topLevel(form)->frameGeometry()); }
    Rect workArea() override { return rectOf(QGuiApplication::primaryScreen()->availableGeometry()); }
    void moveBy(const std::string& form, int dx, int dy) override
    {
        QWidget* top = topLevel(form);
        // For a window, pos() and move() both refer to the corner of the frame, so the frame's
        // thickness cancels out and the window moves by exactly dx and dy.
        top->move(top->pos() + QPoint(dx, dy));
    }

    Rect place(const std::string& form, const std::string& control) override
    {
        QWidget* client = find(form, "");
        if (control.empty())
            return Rect{0, 0, client->width(), client->height()};
        QWidget* w = find(form, control);
        if (!w) {
            ADD_FAILURE() << "no control " << control << " in " << form;
            return {};
        }
        // mapTo() adds up the offsets of all parents between the control and the client area, so a
        // control inside a group or panel still gets client coordinates. The client area has to be
        // one of its parents.
        return Rect{w->mapTo(client, QPoint(0, 0)).x(), w->mapTo(client, QPoint(0, 0)).y(), w->width(), w->height()};
    }

    std::string controlAt(const std::string& form, int x, int y) override
    {
        QWidget* client = find(form, "");
        // childAt() passes over hidden widgets and gives null on bare ground, which becomes "". A
        // radio item is reported as its group, as in focus().
        QWidget* hit = client->childAt(x, y);
        if (qobject_cast<QRadioButton*>(hit))
            hit = hit->parentWidget();
        return hit ? controlOf(hit) : std::string();
    }

    int tileShown(int cell) override
    {
        // The tile's number is the run of digits that ends the image's accessible name: a name
        // ending in "12" gives 12, not 2. A name without digits at its end gives 0.
        static const QRegularExpression number(QStringLiteral("(\\d+)$"));
        const QString name = find("Form1", "Image" + std::to_string(cell))->accessibleName();
        const auto match = number.match(name);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    Font font(const std::string& form, const std::string& control) override
    {
        const QFont f = find(form, control)->font();
        // QFontInfo tells the family really used after font matching, not the one asked for. The
        // size is the one set on the font, and Qt gives -1 there if it was set in points.
        return Font{utf8(QFontInfo(f).family()), f.pixelSize(), f.bold(), f.italic()};
    }

    std::vector<std::string> tabOrder(const std::string& form) override
    {
        std::vector<std::string> chain;
        QWidget* first = topLevel(form);
        QWidget* w = first->nextInFocusChain();
        // The focus chain is a ring, so the walk ends when it is back at the window; the limit of
        // 500 keeps it finite should it never get back there.
        for (int i = 0; w != first && i < 500; ++i, w = w->nextInFocusChain()) {
            QWidget* control = qobject_cast<QRadioButton*>(w) ? w->parentWidget() : w;
            if (control->window() != first || w->focusPolicy() == Qt::NoFocus)
                continue;
            const std::string name = controlOf(control);
            // Neighbours with the same name count once, so a group with three radio items gives
            // one entry. A widget whose name lookup climbed up to the window is left out by the
            // comparison with form.
            if (!name.empty() && name != form && (chain.empty() || chain.back() != name))
                chain.push_back(name);
        }
        return chain;
    }

    int linesInView(const std::string& form, const std::string& control) override
    {
        auto* memo = qobject_cast<QTextEdit*>(find(form, control));
        if (!memo)
            return 0;
        // Counts from the top of the document and stops at the first line not wholly in view, so a
        // memo scrolled past its first line gives 0. A paragraph wrapped onto several lines, or
        // not laid out yet, also ends the count. For a viewport 100 high and lines of 16 starting
        // at 4, the sixth ends at 100 and counts, the seventh ends at 116 and does not: 6.
        const QRectF visible = memo->viewport()->rect();
        const QPointF scrolled(memo->horizontalScrollBar()->value(), memo->verticalScrollBar()->value());
        int whole = 0;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
            if (block.layout()->lineCount() != 1)
                break;
            // Line rectangles are in document coordinates; taking off the scroll position brings
            // them into the viewport's.
            const QRectF line =
                block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position() - scrolled);
            if (!(line.left() >= visible.left() && line.right() <= visible.right() && line.top() >= visible.top() &&
                  line.bottom() <= visible.bottom()))
                break;
            ++whole;
        }
        return whole;
    }

    std::uint32_t pixel(const std::string& form, const std::string& control, int x, int y) override
    {
        // The client area as the screen shows it, whatever lies on top of the control.
        const Rect at = place(form, control);
        // The mask drops the alpha byte: 0xff112233 becomes 0x112233.
        return find(form, "")->grab().toImage().pixel(at.left + x, at.top + y) & 0xffffff;
    }

    Rect inkBounds(const std::string& form, const std::string& control) override
    {
        const QImage image = find(form, control)->grab().toImage();
        // The top left pixel is taken for the background, so it must be free of ink. Any pixel
        // that differs from it at all counts as ink, smoothed edges included.
        const QRgb background = image.pixel(0, 0);
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The bounds include both end pixels, hence the + 1: ink from x 3 to 7 on row 2 gives left
        // 3, top 2, width 5, height 1. If right is still -1, no pixel differed and the result is
        // an empty Rect.
        return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
    }

    bool menuChecked(const std::string& caption) override
    {
        // A missing item reads as unchecked and does not fail the test, unlike in chooseMenu().
        QAction* item = menuItem(caption);
        return item && item->isChecked();
    }
    void chooseMenu(const std::string& caption) override
    {
        // The item is triggered without opening its menu; a form that its handler shows is
        // activated when this object goes.
        Activating activating;
        if (QAction* item = menuItem(caption))
            item->trigger();
        else
            ADD_FAILURE() << "no menu item " << caption;
    }
    bool playing(const std::string& player) override
    {
        if (player != "MediaPlayer2") {
            ADD_FAILURE() << "no media player " << player;
            return false;
        }
        return m_form1->MediaPlayer2->playing();
    }

    void click(const std::string& form, const std::string& control) override
    {
        Activating activating;
        QWidget* w = find(form, control);
        if (!w) {
            ADD_FAILURE() << "no control " << control << " in " << form;
            return;
        }
        // The click goes to whatever lies on top at the control's middle, so a covered control
        // does not get it.
        clickOn(w, w->rect().center());
    }

    void clickAt(const std::string& form, int x, int y) override
    {
        Activating activating;
        QWidget* client = find(form, "");
        clickOn(client, QPoint(x, y));
    }

    void chooseItem(const std::string& form, const std::string& group, const std::string& item) override
    {
        QWidget* box = find(form, group);
        if (!box) {
            ADD_FAILURE() << "no group " << group;
            return;
        }
        // The '&' that marks a shortcut letter is removed from a copy of the caption, so "&Easy"
        // is found as "Easy". The click is near the left edge because the middle of a wide item
        // can lie past its caption, where Qt does not take a press.
        for (QRadioButton* radio : box->findChildren<QRadioButton*>())
            if (radio->text().remove('&') == qt(item)) {
                clickOn(radio, QPoint(8, radio->height() / 2));  // on the indicator
                return;
            }
        ADD_FAILURE() << "no item " << item << " in " << group;
    }

    void key(Key key, int modifiers) override
    {
        Activating activating;
        // The window manager gives the focus back to the main window after a box has closed.
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(topLevel("Form1"));
        sendKey(key, modifiers);
    }

    // Needs a focused widget; there is no fallback to the active window as in sendKey().
    void type(const std::string& text) override { QTest::keyClicks(QApplication::focusWidget(), qt(text)); }

    void keyInMenu(const std::string& menu, Key key, int modifiers) override
    {
        QMenuBar* bar = topLevel("Form1")->findChild<QMenuBar*>();
        QAction* wanted = nullptr;
        // The caption is compared as it stands, so a '&' in it must be given too, unlike in
        // chooseItem().
        for (QAction* action : bar->actions())
            if (action->text() == qt(menu))
                wanted = action;
        if (!wanted) {
            ADD_FAILURE() << "no menu " << menu;
            return;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(wanted).center());
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) {
            ADD_FAILURE() << "the menu " << menu << " did not open";
            return;
        }
        Qt::KeyboardModifiers held;
        if (modifiers & kShift)
            held |= Qt::ShiftModifier;
        // The key is sent straight to the open popup, not through sendKey(), which would pick the
        // focused widget. Only Shift is passed on; other modifiers are ignored.
        QTest::keyClick(popup, qtKey(key), held);
        // If the key left a menu open, Escape closes it one level at a time, up to a submenu and
        // its parent, so that no popup catches the input of the next step.
        for (int i = 0; i < 2 && QApplication::activePopupWidget(); ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    }

    void answerBoxes(BoxAnswer answer, const std::string& button) override { m_boxes.answerWith(answer, button); }

    std::vector<Box> boxes() override { return m_boxes.take(); }

private:
    void makeForm1()
    {
        // If the constructor throws, neither m_form1 nor Form1 is changed.
        m_form1 = std::make_unique<TForm1>();
        Form1 = m_form1.get();
    }

    void showMain()
    {
        // The timer is switched off after the show, so it ends up off even if showing the form
        // turns it on.
        m_form1->show();
        m_form1->Timer1->setEnabled(false);  // the test ticks it
        QApplication::setActiveWindow(topLevel("Form1"));
    }

    platform::TForm& formObject(const std::string& form)
    {
        if (form == "Form2")
            return *m_form2;
        if (form == "Form3")
            return *m_form3;
        // Any name other than Form2 and Form3 ends up here, misspelt ones included.
        return *m_form1;
    }

    QAction* menuItem(const std::string& caption)
    {
        return actionIn(topLevel("Form1"), caption);
    }

    // Members are destroyed from the last to the first, so even without a stop() the folder goes
    // after the forms.
    std::unique_ptr<GameFolder> m_folder;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    // Polls with a timer, which also runs in a modal box's own event loop. That is how a box gets
    // answered while the call that opened it is still waiting.
    BoxAnswerer m_boxes;
};

}  // namespace

// The driver starts a QTimer as it is made, so the application object must already exist.
std::unique_ptr<GameDriver> makeDriver()
{
    return std::make_unique<QtDriver>();
}

}  // namespace test
