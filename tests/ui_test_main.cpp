// The window tests run headless: Qt's offscreen platform and SDL's dummy audio.
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    testing::InitGoogleTest(&argc, argv);
    platform::Application application(argc, argv);
    application.setTitle("Sdvigayki");
    return RUN_ALL_TESTS();
}
