// The Windows window tests run in the application object the game has.
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    platform::Application application(argc, argv);
    application.setTitle("Sdvigayki");
    return RUN_ALL_TESTS();
}
