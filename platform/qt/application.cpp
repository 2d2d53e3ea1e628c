// The application object: Qt set up for the classic look, the forms, the loop and the error reports.
#include "platform/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "platform/backend_hooks.h"
#include "platform/form.h"
#include "platform/qt/plugin_folder.h"
#include "platform/qt/widgets.h"
#include "platform/report_text.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// While Qt starts, its messages are held back and given on once it has started. When no
// platform plugin can start (no display, or one that cannot be reached), Qt's fatal
// message, which would advise reinstalling the application, and the warnings before it
// give way to one line of the game's own, and the game ends with exit code 1.
class StartMessages {
public:
    StartMessages()
    {
        s_previous = qInstallMessageHandler(&hold);
    }
    ~StartMessages()
    {
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        for (const Held& m : s_held) {
            const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                             m.function.isEmpty() ? nullptr : m.function.constData(),
                                             m.category.constData());
            s_previous(m.type, context, m.text);
        }
        s_held.clear();
    }
    StartMessages(const StartMessages&) = delete;
    StartMessages& operator=(const StartMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
            const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
            if (display.isEmpty() && wayland.isEmpty()) {
                std::fputs("sdvigayki: игре нужен дисплей (X11 или Wayland), а DISPLAY и WAYLAND_DISPLAY не заданы"
                           " / the game needs a display (X11 or Wayland), and neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                           stderr);
            } else {
                const QByteArray name = display.isEmpty() ? wayland : display;
                std::fprintf(stderr,
                             "sdvigayki: игре нужен дисплей (X11 или Wayland), а к «%s» подключиться не удалось"
                             " / the game needs a display (X11 or Wayland), and cannot connect to %s\n",
                             name.constData(), name.constData());
            }
            std::fflush(stderr);
            std::_Exit(1);  // inside Qt's start: nothing is there to end in order
        }
        std::lock_guard lock(s_mutex);
        s_held.push_back({type, context.file, context.function, context.category, context.line, text});
        if (type == QtFatalMsg) {
            // Any other fatal message ends the program in Qt's own words.
            qInstallMessageHandler(s_previous);
            s_previous(type, context, text);
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline std::vector<Held> s_held;
};

// The system colours of the classic Windows scheme, which the game's bevels,
// frames and button faces are drawn in.
QPalette classicPalette()
{
    const QColor face(0xd4, 0xd0, 0xc8);
    const QColor shadow(0x80, 0x80, 0x80);
    QPalette palette(Qt::black, face, Qt::white, shadow, QColor(0xa0, 0xa0, 0xa0), Qt::black, Qt::white,
                     Qt::white, face);
    palette.setColor(QPalette::Midlight, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x24, 0x6a));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, shadow);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    return palette;
}

// The classic Windows style. A menu bar asks for its overflow button's icon as
// it is made; the stock icon is a PNG, and reading it loads every image-format
// plugin at start. The game's menus never overflow the bar.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    // Every push button is auto-default, so that Enter presses the focused one; Qt's
    // style would keep a pixel round each for a default frame. A push button fills its
    // rectangle, and the default one (which includes the focused one) has its dark frame
    // inside it, around the bevel.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // A menu item draws its text itself, not through drawItemText.
        if (element == CE_MenuItem && detail::drawsUnscaled(*painter)) {
            detail::drawUnscaled(*painter, option->rect, [&](QPainter& unscaled, const QRect& rect) {
                std::unique_ptr<QStyleOption> moved(clone(option));
                moved->rect = rect;
                QProxyStyle::drawControl(element, moved.get(), &unscaled, widget);
            });
            return;
        }
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button || (element != CE_PushButton && element != CE_PushButtonBevel)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton classic = *button;
        const bool isDefault = button->features & QStyleOptionButton::DefaultButton;
        // The contents and the focus rectangle step in by the frame only where there is one.
        classic.features.setFlag(QStyleOptionButton::AutoDefaultButton, isDefault);
        if (element == CE_PushButton) {
            QProxyStyle::drawControl(element, &classic, painter, widget);
            return;
        }
        if (isDefault) {
            frame(*painter, classic.rect, Qt::black);
            classic.rect.adjust(1, 1, -1, -1);
            classic.features &= ~(QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton);
            if (button->state & State_Sunken) {
                // Pressed, the default button is flat: one line of shadow inside the frame.
                painter->fillRect(classic.rect, button->palette.button());
                frame(*painter, classic.rect, button->palette.dark().color());
                return;
            }
        }
        QProxyStyle::drawControl(element, &classic, painter, widget);
    }

    // A push button's bevel in filled rows and columns of whole pixels, so that a scaled
    // screen draws each of its lines at full width, not one device pixel of it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const State raisedOrSunken = State_Raised | State_On | State_Sunken;
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != PE_PanelButtonCommand || !button || !(button->state & raisedOrSunken)
            || ((button->features & QStyleOptionButton::DefaultButton) && (button->state & State_Sunken))) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPalette& pal = button->palette;
        const bool down = button->state & (State_Sunken | State_On);
        const QBrush fill = (button->state & State_On) && !(button->state & State_Sunken)
                                ? QBrush(pal.light().color(), Qt::Dense4Pattern)
                                : pal.button();
        const QRect outer = button->rect;
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        painter->fillRect(inner.adjusted(1, 1, -1, -1), fill);
        shades(*painter, outer, down ? pal.shadow().color() : pal.light().color(),
               down ? pal.light().color() : pal.shadow().color());
        shades(*painter, inner, down ? pal.dark().color() : pal.button().color(),
               down ? pal.button().color() : pal.dark().color());
    }

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        if (!detail::drawsUnscaled(*painter)) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
            return;
        }
        detail::drawUnscaled(*painter, rect, [&](QPainter& unscaled, const QRect& at) {
            QProxyStyle::drawItemText(&unscaled, at, flags, palette, enabled, text, textRole);
        });
    }

private:
    static QStyleOption* clone(const QStyleOption* option)
    {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            return new QStyleOptionMenuItem(*item);
        return new QStyleOption(*option);
    }

    // One pixel's edge round r: its top and left row in one colour, its bottom and right in another.
    static void shades(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
    {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }

    // Filled one pixel wide, so that a scaled screen draws it whole.
    static void frame(QPainter& painter, const QRect& r, const QColor& color)
    {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    }
};

}  // namespace

namespace detail {

void showStopBox(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, toQt(caption), toQt(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // a file name may hold '<'
    box.exec();
}

class ApplicationImpl {
public:
    ApplicationImpl(int& argc, char** argv)
    {
        // The game sets its own style, palette and fonts: a desktop's theme plugin
        // (gtk3 under GNOME) would only cost start-up time and memory.
        QGuiApplication::setDesktopSettingsAware(false);
        // The menu bar is part of the window. A desktop's global menu is asked over the
        // session bus, a round trip that would hold up the first frame.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        // Nothing in the game takes typed text, so no input method is loaded: neither Qt's
        // compose tables nor a desktop's (ibus, fcitx), which is reached over the session bus.
        // Keys and accelerators come as they are.
        qputenv("QT_IM_MODULE", QByteArrayLiteral("none"));
        // It sets QT_PLUGIN_PATH for the while and puts it back as it goes, after the font
        // thread below has ended: that thread reads the environment, which may not change
        // under it.
        detail::QtPluginFolderOnly pluginFolder;
        std::jthread fontConfiguration = detail::readFontConfiguration();  // the environment is set by now
        {
            StartMessages held;
            qt = std::make_unique<QApplication>(argc, argv);
        }
        pluginFolder.applicationMade();
        // The installed desktop entry's name, by which Wayland shells pair the windows with
        // the menu entry and its icon (X11 shells go by the window class, the program's name).
        QGuiApplication::setDesktopFileName(QStringLiteral(SDV_DESKTOP_FILE_NAME));
        // The main window's closing ends the loop, whatever other windows are open.
        QApplication::setQuitOnLastWindowClosed(false);
        if (fontConfiguration.joinable())
            fontConfiguration.join();  // before anything may ask for a font
        QApplication::setStyle(new ClassicStyle);
        QApplication::setPalette(classicPalette());
        detail::installFaces();
        QApplication::setFont(detail::localFont(QApplication::font(), Font{"MS Sans Serif", 11}));
    }

    std::unique_ptr<QApplication> qt;
};

std::unique_ptr<ApplicationImpl, ApplicationImplDeleter> makeApplicationImpl(int& argc, char** argv)
{
    return std::unique_ptr<ApplicationImpl, ApplicationImplDeleter>(new ApplicationImpl(argc, argv));
}

void ApplicationImplDeleter::operator()(ApplicationImpl* impl) const noexcept
{
    delete impl;
}

}  // namespace detail

void Application::setTitle(const std::string& title)
{
    m_title = title;
    for (const std::unique_ptr<TForm>& form : m_forms)
        form->formImpl().setIconName(detail::toQt(title));
}

namespace {

// A picture enlarged a whole number of times, each pixel a square of pixels.
Picture enlarged(const Picture& picture, int factor)
{
    Picture large(picture.width * factor, picture.height * factor);
    for (int y = 0; y < large.height; ++y) {
        const std::uint32_t* from = picture.row(y / factor);
        std::uint32_t* to = large.row(y);
        for (int x = 0; x < large.width; ++x)
            to[x] = from[x / factor];
    }
    return large;
}

}  // namespace

void Application::setIcon(const std::vector<Picture>& images)
{
    QList<QPixmap> pixmaps;
    for (const Picture& image : images)
        pixmaps.append(QPixmap::fromImage(detail::toQImage(image)));
    // Taskbars and window switchers want larger icons than a title bar: each size here is
    // a whole multiple of a given image, enlarged pixel for pixel as the installed icons are.
    for (const int size : {32, 48, 64}) {
        const Picture* source = nullptr;
        for (const Picture& image : images)
            if (image.width == image.height && image.width > 0 && size % image.width == 0
                && (source == nullptr || image.width > source->width))
                source = &image;
        if (source != nullptr && source->width != size)
            pixmaps.append(QPixmap::fromImage(detail::toQImage(enlarged(*source, size / source->width))));
    }
    QApplication::setWindowIcon(detail::fixedIcon(pixmaps));
}

int Application::run()
{
    if (TForm* form = mainForm())
        form->show();
    return QApplication::exec();
}

int startupFailure(const Exception& e)
{
#if defined(_MSC_VER)
    const auto address = reinterpret_cast<std::uintptr_t>(_ReturnAddress());
#else
    const auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
#endif
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    detail::showStopBox("Application Error", startupFailureText(e, detail::toUtf8(module), address));
    return 1;
}

}  // namespace platform
