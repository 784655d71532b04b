// Control flow that must leave the interpreter, thrown by value and handled
// by the document's frame step or a nested run.
#pragma once
#include <cstdint>

enum tagDOCUMENT_CODE : uint32_t {
    kDocEndProgram = 0,
    kDocEndScript = 1,
    kDocReturn = 2,
    kDocRestore = 3,
    kDocBackToTitle = 4,
};
