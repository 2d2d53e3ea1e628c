// Program start: the application, its three windows and the message loop.
#include "assets/assets.h"
#include "platform/application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    Application.setTitle("Sdvigayki");
    Application.setIcon(assets::applicationIcon());
    try {
        Application.createForm(Form1);
        // Form2 and Form3 get their controls only when first shown, not here.
        Application.createForm(Form2);
        Application.createForm(Form3);
    } catch (const platform::Exception& e) {
        // A platform::Exception from making any form ends here: the result becomes the exit code
        // and run() is never reached.
        return platform::startupFailure(e);
    }
    return Application.run();
}
