// The instruction codes of the script byte code as the interpreter reads
// them. Codes not listed take no operands and do nothing.
#pragma once
#include <cstdint>

// The variable kinds of the read and store instructions, in code order.
enum VARIABLE_KIND : uint8_t {
    kVarByteFlag,
    kVarWordFlag,
    kVarSystem,
    kVarValue,
    kVarLocal,
    kVarBuffer8,
    kVarBuffer16,
    kVarBuffer32,
};

enum SCRIPT_OPCODE : uint8_t {
    kOpEnd = 0x00,
    kOpReturn = 0x01,
    // Pops an index, pushes the variable: one code per VARIABLE_KIND.
    kOpReadByteFlag = 0x02,
    kOpReadWordFlag = 0x03,
    kOpReadSystem = 0x04,
    kOpReadValue = 0x05,
    kOpReadLocal = 0x06,
    kOpReadBuffer8 = 0x07,
    kOpReadBuffer16 = 0x08,
    kOpReadBuffer32 = 0x09,
    kOpTextRun = 0x0A,   // Shift-JIS text up to a zero byte
    kOpUtf8Text = 0x0B,  // UTF-8 text up to a zero byte
    // Pops an index, then a value, and stores it: one code per VARIABLE_KIND.
    kOpStoreByteFlag = 0x0C,
    kOpStoreWordFlag = 0x0D,
    kOpStoreSystem = 0x0E,
    kOpStoreValue = 0x0F,
    kOpStoreLocal = 0x10,
    kOpStoreBuffer8 = 0x11,
    kOpStoreBuffer16 = 0x12,
    kOpStoreBuffer32 = 0x13,
    kOpJumpIfZero = 0x14,      // u32 target
    kOpJump = 0x15,            // u32 target
    kOpDefineFunction = 0x16,  // u32 end of the body
    kOpCallFunction = 0x17,
    kOpCallLibrary = 0x18,
    kOpCheckpoint = 0x19,        // u32 checkpoint number
    kOpChoiceCheckpoint = 0x1A,  // u32 choice checkpoint number
    kOpAddChoice = 0x1B,         // u32 target past the label code
    kOpEscape = 0x1C,            // escape code byte
    kOpPushInteger = 0x32,       // u32 value
    kOpPushText = 0x33,          // UTF-8 text up to a zero byte
    kOpAdd = 0x34,
    kOpSubtract = 0x35,
    kOpMultiply = 0x36,
    kOpDivide = 0x37,
    kOpRemainder = 0x38,
    kOpRandom = 0x39,
    kOpLogicalAnd = 0x3A,
    kOpLogicalOr = 0x3B,
    kOpBitAnd = 0x3C,
    kOpBitOr = 0x3D,
    kOpLess = 0x3E,
    kOpGreater = 0x3F,
    kOpLessEqual = 0x40,
    kOpGreaterEqual = 0x41,
    kOpEqual = 0x42,
    kOpNotEqual = 0x43,
    kOpDiscardThree = 0xFE,
    kOpLine = 0xFF,
};
static_assert(kOpReadBuffer32 - kOpReadByteFlag == kVarBuffer32);
static_assert(kOpStoreBuffer32 - kOpStoreByteFlag == kVarBuffer32);

// The codes of the escape instruction.
enum : uint8_t {
    kEscapeNewLine = 0,
    kEscapeRuby = 1,
};
