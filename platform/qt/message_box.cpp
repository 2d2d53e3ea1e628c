// The confirmation box: a QMessageBox that tells Esc (No) from the title bar's close.
#include "platform/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/widgets.h"

namespace platform {

namespace {

// QMessageBox answers a close as if its escape button were pressed.
class ConfirmBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByTitleBar = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        closedByTitleBar = true;
        QMessageBox::closeEvent(event);
    }
};

}  // namespace

std::int32_t confirmYesNo(std::string_view text)
{
    ConfirmBox box(QMessageBox::Question, "Confirm", detail::toQt(text), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&No", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    if (box.closedByTitleBar)
        return kAnswerClosed;
    return box.clickedButton() == yes ? kAnswerYes : kAnswerNo;
}

}  // namespace platform
