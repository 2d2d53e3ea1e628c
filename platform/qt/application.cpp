// The application object: Qt set up for the classic look, the forms, the loop and the error reports.
#include "platform/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include "platform/form.h"
#include "platform/qt/widgets.h"
#include "platform/report_text.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace platform {

namespace {

Application* g_instance = nullptr;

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
};

void showStopBox(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, detail::toQt(caption), detail::toQt(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // a file name may hold '<'
    box.exec();
}

}  // namespace

namespace detail {

class ApplicationImpl {
public:
    std::unique_ptr<QApplication> qt;
};

}  // namespace detail

Application::Application(int& argc, char** argv) : m_impl(std::make_unique<detail::ApplicationImpl>())
{
    // The game sets its own style, palette and fonts: a desktop's theme plugin
    // (gtk3 under GNOME) would only cost start-up time and memory.
    QGuiApplication::setDesktopSettingsAware(false);
    // The menu bar is part of the window. A desktop's global menu is asked over the
    // session bus, a round trip that would hold up the first frame.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    m_impl->qt = std::make_unique<QApplication>(argc, argv);
    // The main window's closing ends the loop, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ClassicStyle);
    QApplication::setPalette(classicPalette());
    QFont systemFont(detail::localFace("MS Sans Serif"));
    systemFont.setPixelSize(11);
    QApplication::setFont(systemFont);
    g_instance = this;
}

Application::~Application()
{
    while (!m_forms.empty())
        m_forms.pop_back();
    g_instance = nullptr;
    m_impl->qt.reset();
}

Application& Application::instance()
{
    return *g_instance;
}

void Application::setTitle(const std::string& title)
{
    m_title = title;
}

std::string Application::title() const
{
    return m_title;
}

void Application::setIcon(const std::vector<Picture>& images)
{
    QList<QPixmap> pixmaps;
    for (const Picture& image : images)
        pixmaps.append(QPixmap::fromImage(detail::toQImage(image)));
    QApplication::setWindowIcon(detail::fixedIcon(pixmaps));
}

TForm* Application::mainForm() const
{
    return m_forms.empty() ? nullptr : m_forms.front().get();
}

int Application::run()
{
    if (TForm* form = mainForm())
        form->show();
    return QApplication::exec();
}

void Application::dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        showException(e);
    } catch (const std::exception& e) {
        // Not ours, but an exception leaving a Qt slot is undefined behaviour: report it the same way.
        showStopBox(m_title, reportText(e.what()));
    }
}

void Application::showException(const Exception& e)
{
    showStopBox(m_title, reportText(e.what()));
}

void Application::adopt(std::unique_ptr<TForm> form)
{
    m_forms.push_back(std::move(form));
}

int startupFailure(const Exception& e)
{
#if defined(_MSC_VER)
    const auto address = reinterpret_cast<std::uintptr_t>(_ReturnAddress());
#else
    const auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
#endif
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    showStopBox("Application Error", startupFailureText(e, detail::toUtf8(module), address));
    return 1;
}

}  // namespace platform
