#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/version.h"
#include "ui/system_language.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", kProgramName, kProgramVersion);
        return 0;
    }
    // The command line as one text: the arguments joined by single blanks.
    CStringUTF8 commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += " ";
        commandLine += argv[i];
    }
    // The message-window subsystem makes the screen manager's objects.
    static CScreenFactory screenFactory;
    CScreenManager::SetScreenFactory(&screenFactory);
    int code;
    {
        // The application object lives for the whole run; its end writes
        // the settings back.
        CVelmorApp app;
        code = VelmorMain(nullptr, commandLine, 1);
    }
    return code;
}
