// A form as a fixed-size top-level widget: border kinds, placement, focus and the default button.
#include "platform/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <vector>

#include <utility>

#include "platform/application.h"
#include "platform/qt/widgets.h"
#include "platform/qt/x11.h"

namespace platform {

namespace detail {

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : m_form(form) {}
    // QWidget's destructor gives up the focus, which reports a focus change; by
    // then this object is only a QWidget and must no longer hear of it.
    ~FormWindow() override { QObject::disconnect(focusTracking); }

    std::function<void()> onShow;
    std::function<void()> buildControls;  // until the first show
    QPointer<QPushButton> defaultButton;
    bool placed = false;
    bool dialogBorder = false;
    QWidget* client = nullptr;
    QMetaObject::Connection focusTracking;

    // The text taskbars show for the window; its caption stays the title.
    void setIconName(const QString& name)
    {
        setWindowIconText(name);
        setLegacyIconName(this, name);
    }

    // Centres the frame, title bar and border included, on the screen's free area.
    // Placed before it is mapped, the window never shows anywhere else.
    void placeCentred()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        adjustSize();
        winId();
        // In the screen's own pixels: a scaled screen keeps a frame's odd pixel.
        const qreal ratio = devicePixelRatioF();
        const auto device = [ratio](int logical) { return qRound(logical * ratio); };
        const QMargins known = windowHandle()->frameMargins() * ratio;  // what Qt knows of the frame
        QMargins frame = frameExtentsBeforeMapping(this);
        if (frame.isNull())
            frame = known;
        const QRect area = screen->availableGeometry();
        const int frameWidth = device(width()) + frame.left() + frame.right();
        const int frameHeight = device(height()) + frame.top() + frame.bottom();
        const int left = device(area.left()) + (device(area.width()) - frameWidth) / 2;
        const int top = device(area.top()) + (device(area.height()) - frameHeight) / 2;
        // move() places the frame as far as Qt knows it.
        move(qRound((left + frame.left() - known.left()) / ratio), qRound((top + frame.top() - known.top()) / ratio));
    }

    // Frames the default button while no other push button has the focus.
    void markDefaultButton()
    {
        if (!defaultButton)
            return;
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        defaultButton->setDefault(!focused || focused == defaultButton);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (event->spontaneous())  // a restore from minimised, not a show
            return;
        // Later shows keep the focus where it was: Qt remembers it per window.
        if (!m_shownBefore) {
            m_shownBefore = true;
            linkTabOrder();
            focusFirstControl();
        }
        markDefaultButton();
        if (onShow)
            Application::instance().dispatch(onShow);
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange)
            setLegacyIconName(this, windowIconText());
        return QWidget::event(event);
    }
    // With the focus on the window itself, its control having been hidden, Tab starts
    // from the first shown control in the tab order and Shift+Tab from the last.
    bool focusNextPrevChild(bool next) override
    {
        if (focusWidget() && focusWidget() != this)
            return QWidget::focusNextPrevChild(next);
        std::vector<QWidget*> controls = controlsInTabOrder(client);
        if (!next)
            std::reverse(controls.begin(), controls.end());
        for (QWidget* control : controls) {
            QWidget* target = focusTarget(control);
            if (target && target->isVisible() && target->isEnabled()) {
                target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }
    void closeEvent(QCloseEvent* event) override
    {
        // A dialog border has no close button; a window manager that draws one anyway closes nothing.
        if (dialogBorder && event->spontaneous()) {
            event->ignore();
            return;
        }
        event->accept();
        if (Application::instance().mainForm() == &m_form)
            QCoreApplication::exit(0);
    }
    // Enter that no focused control took: a focused push button presses itself
    // (it is auto-default), a memo keeps it; everything else lands here.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (enter && defaultButton && defaultButton->isVisible() && defaultButton->isEnabled()) {
            defaultButton->click();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void linkTabOrder()
    {
        QWidget* previous = nullptr;
        for (QWidget* control : controlsInTabOrder(client)) {
            QList<QWidget*> stops;
            if (control->focusPolicy() & Qt::TabFocus) {
                stops.append(control);
            } else {
                for (QWidget* child : control->findChildren<QWidget*>())
                    if (child->focusPolicy() & Qt::TabFocus)
                        stops.append(child);
            }
            for (QWidget* stop : stops) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    void focusFirstControl()
    {
        for (QWidget* control : controlsInTabOrder(client)) {
            QWidget* target = focusTarget(control);
            if (target && target->isVisible() && target->isEnabled()) {
                target->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

    TForm& m_form;
    bool m_shownBefore = false;
};

FormImpl::FormImpl(TForm& form, const FormSpec& spec)
    : ContainerImpl(new QWidget), m_top(std::make_unique<FormWindow>(form))
{
    FormWindow* top = m_top.get();
    top->setObjectName(toQt(spec.name));
    top->setWindowTitle(toQt(spec.caption));
    top->setIconName(toQt(Application::instance().title()));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (spec.border == BorderStyle::Single)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    top->setWindowFlags(flags);
    top->dialogBorder = spec.border == BorderStyle::Dialog;
    // Keys no control takes come to the window itself.
    top->setFocusPolicy(Qt::NoFocus);

    m_layout = new QVBoxLayout(top);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The client area has the given size; a menu bar adds to the window above it.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* area = client();
    area->setParent(top);
    area->setFixedSize(spec.clientWidth, spec.clientHeight);
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, toQt(spec.color));
    area->setPalette(palette);
    applyFont(area, spec.font);
    m_layout->addWidget(area);
    top->client = area;

    top->focusTracking =
        QObject::connect(qApp, &QApplication::focusChanged, top, [top] { top->markDefaultButton(); });
}

FormImpl::~FormImpl() = default;

QWidget* FormImpl::top() const
{
    return m_top.get();
}

void FormImpl::setIconName(const QString& name)
{
    m_top->setIconName(name);
}

void FormImpl::attachMenuBar(QMenuBar* bar)
{
    m_layout->setMenuBar(bar);
}

void FormImpl::setDefaultButton(QPushButton* button)
{
    FormWindow* top = m_top.get();
    if (top->defaultButton)
        top->defaultButton->setDefault(false);
    top->defaultButton = button;
    top->markDefaultButton();
}

}  // namespace detail

TForm::TForm(const FormSpec& spec) : m_impl(std::make_unique<detail::FormImpl>(*this, spec)) {}

TForm::~TForm() = default;

detail::ContainerImpl& TForm::containerImpl() const
{
    return *m_impl;
}

void TForm::show()
{
    if (std::function<void()> build = std::exchange(m_impl->window()->buildControls, nullptr))
        build();
    detail::FormWindow* top = m_impl->window();
    if (!top->isVisible()) {
        if (!top->placed) {
            top->placed = true;
            top->placeCentred();
        }
        top->show();
    } else {
        if (top->isMinimized())
            top->showNormal();
        top->raise();
    }
    top->activateWindow();
}

void TForm::hide()
{
    m_impl->window()->hide();
}

void TForm::close()
{
    m_impl->window()->close();
}

bool TForm::visible() const
{
    return m_impl->window()->isVisible();
}

void TForm::onShow(std::function<void()> handler)
{
    m_impl->window()->onShow = std::move(handler);
}

void TForm::setDefaultButton(TButton* button)
{
    m_impl->setDefaultButton(button ? button->impl().as<QPushButton>() : nullptr);
}

void TForm::buildControlsOnFirstShow(std::function<void()> build)
{
    m_impl->window()->buildControls = std::move(build);
}

}  // namespace platform
