/*
 * Runs one bytecode instruction at a time against a value stack, reading operands and inline text
 * from the script's cursor and writing results into the host's variable store and argument frames.
 * ExecuteStep peeks one byte to choose between a bare Shift-JIS text run and an opcode, then hands
 * off to the helpers for variables, arithmetic, functions, libraries, text and escapes. While the
 * system flags ask for recording, the bytes it reads are copied into the current log entry so that
 * a backlog entry can be replayed. Recoverable faults are reported and computation goes on with 0.
 * Running past the code's end, or a jump outside it, ends the program through Fatal. End, return
 * and load leave as thrown document codes.
 */
#include "script/script_manager.h"

#include <algorithm>
#include <climits>
#include <new>

#include "script/document_code.h"

namespace {

// Texts in the code are Shift-JIS; any byte that is not a lead byte is one
// packed character: kPackingOffset plus the byte taken as a signed number.
// With this offset 0x40-0x7E stand for katakana and 0xA0-0xDF for hiragana.
constexpr int kPackingOffset = 0x82FF;

// These are the lead bytes of a two-byte Shift-JIS character, in the ranges this interpreter
// accepts; ExecuteStep also uses them to spot text that starts without an opcode.
bool IsLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// Keeps the low 32 bits, so results wrap as two's complement: 2147483647 + 1 gives -2147483648.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A text value, or any value carrying text, is replaced by a fresh one before the integer is set,
// so a result written over a text operand leaves no text behind.
void SetInteger(SCRIPT_VALUE& v, int32_t i) {
    if (v.type != kValueInteger || !v.text.Str().empty()) v = SCRIPT_VALUE();
    v.integer = i;
}

}  // namespace

CScriptManager::CScriptManager(IScriptHost& host) : host_(host), store_(host.Variables()) {
    // Seeds the generator once from the system source, so the random instruction draws a different
    // sequence on each run.
    std::random_device device;
    random.seed(device());
}

void CScriptManager::Report(const CStringUTF8& message) {
    host_.ReportScriptError(message);
}

SCRIPT_VALUE CScriptManager::PopValue() {
    if (stack_.empty()) {
        Report("スタックが存在しません");
        return SCRIPT_VALUE();
    }
    SCRIPT_VALUE v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

// Without a current log entry the byte is dropped.
void CScriptManager::RecordReplayByte(uint8_t b) {
    if (LOG_ENTRY* entry = log.Current()) entry->RecordByte(b);
}

// Operands are four bytes, most significant first: 00 00 01 02 reads as 258. Each byte goes
// through ReadScriptByte, so it is also recorded while code recording is on.
uint32_t CScriptManager::ReadOperand(CScript& script) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | ReadScriptByte(script);
    return v;
}

// Throwing the end-program code unwinds out of ExecuteStep; a ruby run in ExecuteEscape clears its
// state and rethrows it.
void CScriptManager::Fatal(const CStringUTF8& message) {
    Report(message);
    host_.SetFatalError();
    throw kDocEndProgram;
}

void CScriptManager::Jump(CScript& script, uint32_t target) {
    if (script.Overrun()) return;  // a cut operand: the step reports the overrun
    // When Seek refuses the target, the place to go on from is unknown, so this is fatal rather
    // than reported.
    if (!script.Seek(target))
        Fatal(MakeFormattedString("ジャンプ先 %u がコードの外にあります", target));
}

// Out-of-range indexes give null; callers then skip the write or use a scratch value.
SCRIPT_VALUE* CScriptManager::SystemValue(uint32_t index) {
    return index < store_.systemValues.size() ? &store_.systemValues[index] : nullptr;
}

void CScriptManager::ExecuteStep(CScript& script) {
    // Clears any overrun left by earlier reads, so the check at the end of the step sees only this
    // step's.
    script.TakeOverrun();
    if (AtEnd(script)) Fatal("スクリプトがコードの終わりを越えました");
    // Peeks without moving the cursor: text that begins with a lead byte has no opcode and is read
    // from this byte on.
    const uint8_t peek = script.ReadByte(0);
    if (IsLeadByte(peek)) {
        host_.RecordMessageEntry();
        OutputText(script);
    } else {
        // These three codes start message output, so the backlog entry opens before the code byte
        // is read. With recording on, the code byte itself is stored, so a replay sees the whole
        // instruction.
        if (peek == kOpTextRun || peek == kOpUtf8Text || peek == kOpEscape) {
            host_.RecordMessageEntry();
            if (Flags() & kSysFlagRecord) RecordReplayByte(peek);
        }
        const uint8_t op = ReadScriptByte(script);
        switch (op) {
            case kOpEnd:
                throw kDocEndScript;
            case kOpReturn:
                throw kDocReturn;
            case kOpReadByteFlag:
            case kOpReadWordFlag:
            case kOpReadSystem:
            case kOpReadValue:
            case kOpReadLocal:
            case kOpReadBuffer8:
            case kOpReadBuffer16:
            case kOpReadBuffer32:
                // The kind is the code's distance from the first read code, which ReadVariable
                // matches against the variable kinds.
                ReadVariable(op - kOpReadByteFlag);
                break;
            case kOpTextRun:
                OutputText(script);
                break;
            case kOpUtf8Text: {
                std::string bytes;
                // Bytes up to a zero are taken as UTF-8 with no Shift-JIS conversion. A missing
                // terminator shows nothing and leaves the end-of-step check to end the program.
                for (uint8_t b; (b = ReadTextByte(script)) != 0 && !script.Overrun();)
                    bytes.push_back(static_cast<char>(b));
                if (!script.Overrun()) ShowText(bytes);
                break;
            }
            case kOpStoreByteFlag:
            case kOpStoreWordFlag:
            case kOpStoreSystem:
            case kOpStoreValue:
            case kOpStoreLocal:
            case kOpStoreBuffer8:
            case kOpStoreBuffer16:
            case kOpStoreBuffer32:
                StoreVariable(op - kOpStoreByteFlag);
                break;
            case kOpJumpIfZero: {
                // The operand is read before the pop, so the cursor already stands past the
                // instruction.
                uint32_t target = ReadOperand(script);
                SCRIPT_VALUE condition = PopValue();
                // Only the integer field is tested, whatever the value's type.
                if (condition.integer == 0) Jump(script, target);
                break;
            }
            case kOpJump:
                Jump(script, ReadOperand(script));
                break;
            case kOpDefineFunction: {
                // The body starts right after the operand. The id is popped first, then the
                // argument count. The definition is skipped when the operand was cut, and the jump
                // to end moves past the body, so the body runs only when called.
                uint32_t end = ReadOperand(script);
                int32_t id = PopValue().integer;
                int32_t count = PopValue().integer;
                if (!script.Overrun()) DefineScriptFunction(id, count, script);
                Jump(script, end);
                break;
            }
            case kOpCallFunction:
                CallScriptFunction(script);
                break;
            case kOpCallLibrary:
                CallLibrary(script);
                break;
            case kOpCheckpoint:
            case kOpChoiceCheckpoint: {
                // The checkpoint number is stored before the host copies the state, so the copy
                // holds it.
                uint32_t n = ReadOperand(script);
                if (SCRIPT_VALUE* v =
                        SystemValue(op == kOpCheckpoint ? kSysCheckpoint : kSysChoiceCheckpoint))
                    *v = SCRIPT_VALUE(static_cast<int32_t>(n));
                host_.TakeCheckpoint(op == kOpChoiceCheckpoint);
                break;
            }
            case kOpAddChoice: {
                // The label code follows the operand. The entry records that position under the
                // current group, and the jump skips the label so it does not run inline.
                uint32_t target = ReadOperand(script);
                SCRIPT_VALUE value = PopValue();
                if (!script.Overrun())
                    choices[currentChoiceGroup].push_back(
                        {script.shared_from_this(), script.GetPosition(), value.integer});
                Jump(script, target);
                break;
            }
            case kOpEscape:
                ExecuteEscape(script);
                break;
            case kOpPushInteger:
                PushInt(static_cast<int32_t>(ReadOperand(script)));
                break;
            case kOpPushText: {
                std::string bytes;
                // Unlike inline text, these bytes go through ReadScriptByte, so they are recorded
                // only under code recording; they are pushed as they stand.
                for (uint8_t b; (b = ReadScriptByte(script)) != 0 && !script.Overrun();)
                    bytes.push_back(static_cast<char>(b));
                stack_.push_back(SCRIPT_VALUE::Text(bytes));
                break;
            }
            case kOpRandom: {
                int32_t n = PopValue().integer;
                if (n == 0) {
                    Report("乱数の範囲が0です");
                    PushInt(0);
                    break;
                }
                // Drawn from [0, max(n - 1, 191932354)], then taken modulo n.
                int32_t high = n > 191932355 ? n - 1 : 191932354;
                int32_t r = std::uniform_int_distribution<int32_t>(0, high)(random);
                // Example: n = 6 draws from [0, 191932354] and pushes r % 6. For a negative n the
                // C++ remainder keeps the sign of r, so n = -4 gives 0 to 3.
                PushInt(r % n);
                break;
            }
            case kOpAdd:
            case kOpSubtract:
            case kOpMultiply:
            case kOpDivide:
            case kOpRemainder:
            case kOpLogicalAnd:
            case kOpLogicalOr:
            case kOpBitAnd:
            case kOpBitOr:
            case kOpLess:
            case kOpGreater:
            case kOpLessEqual:
            case kOpGreaterEqual:
            case kOpEqual:
            case kOpNotEqual:
                BinaryOp(op);
                break;
            case kOpDiscardThree:
                // Each missing value is reported separately.
                for (int i = 0; i < 3; ++i) PopValue();
                break;
            case kOpLine:
                script.line = PopValue().integer;
                break;
            default:  // codes without meaning take no operands and do nothing
                break;
        }
    }
    // A cut operand or unterminated text sets the overrun flag during the step; the program ends
    // here, after whatever the step already did.
    if (script.TakeOverrun()) Fatal("スクリプトがコードの終わりを越えました");
}

void CScriptManager::BinaryOp(uint8_t op) {
    if (stack_.size() < 2) {
        // Report each missing value, then compute with integer 0 in its place.
        SCRIPT_VALUE b = PopValue();
        SCRIPT_VALUE a = PopValue();
        // Example: with one value v on the stack, b is v and a is the reported default, so the
        // stack becomes [default, v] and v stays the right operand.
        stack_.push_back(std::move(a));
        stack_.push_back(std::move(b));
    }
    const size_t n = stack_.size();
    SCRIPT_VALUE& a = stack_[n - 2];
    const SCRIPT_VALUE& b = stack_[n - 1];
    // The result replaces a in place; b is popped at the end.
    const bool aInt = a.type == kValueInteger;
    const int32_t x = a.integer, y = b.integer;
    int32_t r = 0;
    switch (op) {
        case kOpAdd:
            // Text concatenation keeps the result in a's slot as text, appending b's text field
            // whatever b's type. Past kMaxTextBytes, a is left as it was.
            if (a.type == kValueText) {
                if (a.CanAppend(b))
                    a.text = a.text + b.text;
                else
                    Report(MakeFormattedString("A text of more than %zu bytes", kMaxTextBytes));
                a.integer = 0;
                stack_.pop_back();
                return;
            }
            // Arithmetic on a non-integer left operand gives 0 without a report.
            r = aInt ? Wrap(static_cast<int64_t>(x) + y) : 0;
            break;
        case kOpSubtract:
            r = aInt ? Wrap(static_cast<int64_t>(x) - y) : 0;
            break;
        case kOpMultiply:
            r = aInt ? Wrap(static_cast<int64_t>(x) * y) : 0;
            break;
        case kOpDivide:
        case kOpRemainder:
            if (!aInt) break;
            // A zero divisor and INT_MIN / -1 both leave 0. The overflow is reported only for
            // division, since the remainder is 0 anyway.
            if (y == 0) {
                Report(op == kOpDivide ? "Division by zero" : "Remainder of a division by zero");
            } else if (x == INT_MIN && y == -1) {
                if (op == kOpDivide) Report("割り算で整数があふれました");
            } else {
                r = op == kOpDivide ? x / y : x % y;
            }
            break;
        case kOpLogicalAnd:
            // Only exactly 1 counts as true: 2 && 1 gives 0.
            r = x == 1 && y == 1;
            break;
        case kOpLogicalOr:
            r = x == 1 || y == 1;
            break;
        case kOpBitAnd:
            r = aInt && b.type == kValueInteger ? (x & y) : 0;
            break;
        case kOpBitOr:
            r = aInt && b.type == kValueInteger ? (x | y) : 0;
            break;
        case kOpLess:
            // Comparisons use the integer fields, whatever the operands' types.
            r = x < y;
            break;
        case kOpGreater:
            r = x > y;
            break;
        case kOpLessEqual:
            r = x <= y;
            break;
        case kOpGreaterEqual:
            r = x >= y;
            break;
        case kOpEqual:
            // Equality goes through SCRIPT_VALUE's operator== rather than the integer fields.
            r = a == b;
            break;
        case kOpNotEqual:
            r = !(a == b);
            break;
    }
    stack_.pop_back();
    // SetInteger turns a text left operand into a plain integer holding the result.
    SetInteger(stack_.back(), r);
}

void CScriptManager::ReadVariable(uint8_t kind) {
    // A negative index becomes a large unsigned one and falls into the out-of-range report.
    // Widening to 64 bits keeps i * 4 from overflowing.
    const uint32_t index = static_cast<uint32_t>(PopValue().integer);
    const uint64_t i = index;
    switch (kind) {
        case kVarByteFlag:
            if (i < store_.byteFlags.size()) return PushInt(store_.byteFlags[i]);
            break;
        case kVarWordFlag:
            if (i < store_.wordFlags.size()) return PushInt(store_.wordFlags[i]);
            break;
        case kVarSystem:
            if (i < store_.systemValues.size()) return Push(store_.systemValues[i]);
            break;
        case kVarValue:
            if (i < store_.values.size()) return Push(store_.values[i]);
            break;
        case kVarLocal: {
            std::vector<LOCAL_FRAME>& frames = host_.LocalFrames();
            // Locals exist only inside a script function, and the innermost frame is the one read.
            if (frames.empty()) {
                Report("ファンクションの外でローカル変数が読み出されました");
                return PushInt(0);
            }
            if (i < frames.back().size()) return Push(frames.back()[i]);
            break;
        }
        default: {
            const std::vector<uint8_t>& buf = store_.flagBuffer;
            // The three buffer kinds view the same byte buffer at widths 1, 2 and 4, so index 1 of
            // the 16-bit view covers bytes 2 and 3.
            const uint64_t width = kind == kVarBuffer8 ? 1 : kind == kVarBuffer16 ? 2 : 4;
            const uint64_t at = i * width;
            if (at + width > buf.size()) break;
            uint32_t v = 0;
            // Bytes are little-endian: bytes 34 12 at offset 0 read as 0x1234 in the 16-bit view.
            for (uint64_t k = width; k-- > 0;) v = (v << 8) | buf[at + k];
            return PushInt(static_cast<int32_t>(v));
        }
    }
    // Any out-of-range read reports and pushes 0, so the stack stays balanced.
    Report(MakeFormattedString("変数の番号 %u が配列の範囲外です", index));
    PushInt(0);
}

void CScriptManager::StoreVariable(uint8_t kind) {
    // The index is on top, the value beneath it.
    const uint32_t index = static_cast<uint32_t>(PopValue().integer);
    SCRIPT_VALUE value = PopValue();
    const uint64_t i = index;
    const int32_t n = value.integer;
    switch (kind) {
        case kVarByteFlag:
            if (i < store_.byteFlags.size()) {
                // Byte flags saturate: 300 stores 255, -5 stores 0.
                store_.byteFlags[i] = static_cast<uint8_t>(std::clamp(n, 0, 255));
                return;
            }
            break;
        case kVarWordFlag:
            if (i < store_.wordFlags.size()) {
                // Word flags take negatives as 0 and otherwise keep the low 16 bits: 70000 stores
                // 4464.
                store_.wordFlags[i] = static_cast<uint16_t>(n < 0 ? 0 : n & 0xFFFF);
                return;
            }
            break;
        case kVarSystem:
            if (i < store_.systemValues.size()) {
                // System and plain values keep the whole value, text included.
                store_.systemValues[i] = std::move(value);
                return;
            }
            break;
        case kVarValue:
            if (i < store_.values.size()) {
                store_.values[i] = std::move(value);
                return;
            }
            break;
        case kVarLocal: {
            std::vector<LOCAL_FRAME>& frames = host_.LocalFrames();
            if (frames.empty()) {
                Report("ファンクションの外でローカル変数に書き込まれました");
                return;
            }
            if (i < frames.back().size()) {
                frames.back()[i] = std::move(value);
                return;
            }
            break;
        }
        default: {
            std::vector<uint8_t>& buf = store_.flagBuffer;
            const uint64_t width = kind == kVarBuffer8 ? 1 : kind == kVarBuffer16 ? 2 : 4;
            const uint64_t at = i * width;
            if (at + width > buf.size()) break;
            const uint32_t v = static_cast<uint32_t>(n);
            // Stores the low width bytes, least significant first, the layout ReadVariable reads
            // back. A wider value is cut, so 0x12345 in the 16-bit view stores 45 23.
            for (uint64_t k = 0; k < width; ++k) buf[at + k] = static_cast<uint8_t>(v >> (8 * k));
            return;
        }
    }
    // The value is dropped.
    Report(MakeFormattedString("変数の番号 %u が配列の範囲外です", index));
}

void CScriptManager::DefineScriptFunction(int32_t id, int32_t count, CScript& script) {
    // A second definition of an id is reported, and the first one stays.
    if (functions.count(id)) {
        Report(MakeFormattedString("Liblary ID:%u は既に登録されている関数です",
                                   static_cast<uint32_t>(id)));
        return;
    }
    // shared_from_this keeps the defining script alive as long as the definition, and requires the
    // script to be owned by a shared_ptr.
    functions[id] = {count, script.GetPosition(), script.shared_from_this()};
}

namespace {
constexpr size_t kMaxMissingValues = 256;
}  // namespace

void CScriptManager::CallScriptFunction(CScript&) {
    const int32_t id = PopValue().integer;
    auto it = functions.find(id);
    if (it == functions.end()) {
        Report(MakeFormattedString("Liblary ID:%u は登録されていない関数です",
                                   static_cast<uint32_t>(id)));
        return;
    }
    const SCRIPT_FUNCTION fn = it->second;
    // The first value popped becomes local 0. Each value missing from the
    // stack is reported and taken as 0, so the frame always holds count.
    const size_t count = fn.count > 0 ? static_cast<size_t>(fn.count) : 0;
    // A count far beyond any stack (a broken definition) would report
    // without end; it is refused as a whole.
    if (count > stack_.size() + kMaxMissingValues) {
        Report(MakeFormattedString("Liblary ID:%u の引数が多すぎます", static_cast<uint32_t>(id)));
        return;
    }
    try {
        std::vector<SCRIPT_VALUE> frame;
        frame.reserve(count);
        // Example: count 5 with 3 values on the stack pops those 3 into locals 0 to 2, then
        // reports twice and fills locals 3 and 4 with 0. Count 300 with 3 values is refused above,
        // since 300 > 259.
        for (size_t k = 0; k < count; ++k) frame.push_back(PopValue());
        host_.LocalFrames().push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
        // Running out of memory while building the frame becomes the engine's execution exception
        // with this message.
        throw CExecException("Failed to create the Exclusive Flag");
    }
    // The host first pushes the current script, whose cursor already stands past this call; only
    // then is the function's script moved to the body.
    host_.EnterScript(fn.script);
    Jump(*fn.script, fn.position);
}

void CScriptManager::RegisterLibrary(uint32_t id, ScriptLibrary library) {
    // Ids at or past kLibraryCount are ignored without a report.
    if (id < kLibraryCount) libraries_[id] = std::move(library);
}

void CScriptManager::CallLibrary(CScript& script) {
    const int32_t id = PopValue().integer;
    // Id 0 and negative ids are never called; an empty slot is reported like an unknown id.
    if (id > 0 && static_cast<uint32_t>(id) < kLibraryCount && libraries_[id]) {
        libraries_[id](script);
        return;
    }
    Report("登録されていないファンクションの呼び出しです");
}

void CScriptManager::OutputText(CScript& script) {
    std::string bytes;
    for (;;) {
        const uint8_t b = ReadTextByte(script);
        // Reading stops at the zero terminator, which is consumed.
        if (b == 0 || script.Overrun()) break;
        if (IsLeadByte(b)) {
            // A lead byte right before the terminator has no trail byte: the
            // text ends there, the lone lead byte dropped.
            const uint8_t trail = ReadTextByte(script);
            if (trail == 0 || script.Overrun()) break;
            bytes.push_back(static_cast<char>(b));
            bytes.push_back(static_cast<char>(trail));
        } else {
            // Example: 0x41 gives 0x82FF + 0x41 = 0x8340, bytes 83 40. 0xA0 as a signed byte is
            // -96, giving 0x829F.
            const int code = kPackingOffset + static_cast<int8_t>(b);
            bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(code & 0xFF));
        }
    }
    if (script.Overrun()) return;  // no terminator: reported by the step
    // The collected Shift-JIS bytes are widened, then converted to UTF-8 for ShowText.
    ShowText(WideToUtf8(AnsiToWide(bytes)));
}

void CScriptManager::ShowText(const CStringUTF8& text) {
    const uint32_t flags = Flags();
    // The backlog gets the text only while recording with an open entry, and never gets ruby text.
    if ((flags & (kSysFlagRecord | kSysFlagEntryOpen)) == (kSysFlagRecord | kSysFlagEntryOpen) &&
        !(flags & kSysFlagRuby)) {
        if (LOG_ENTRY* entry = log.Current()) entry->text += text;
    }
    // Under scene skip, text is recorded but neither drawn nor measured.
    if (host_.IsSceneSkip()) return;
    if (!(flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines))) {
        host_.DrawTextAtPen(text, flags & kSysFlagRuby);
        return;
    }
    // Measuring ignores ruby text.
    if (flags & kSysFlagRuby) return;
    CStringUTF8 measured(text);
    const int32_t w = measured.GetWidth();
    TEXT_MEASURE& measure = host_.Measure();
    // A width of -1 opens a new line entry and adds nothing; the first measured text also opens
    // one when the list is empty.
    if (measure.lines.empty() || w == -1) measure.lines.push_back(0);
    if (w == -1) return;
    measure.lines.back() += w;
    measure.total += w;
}

void CScriptManager::ExecuteEscape(CScript& script) {
    const uint8_t code = ReadScriptByte(script);
    if (script.Overrun()) return;
    const uint32_t flags = Flags();
    const bool measuring = flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines);
    const bool recording =
        (flags & (kSysFlagRecord | kSysFlagEntryOpen)) == (kSysFlagRecord | kSysFlagEntryOpen);
    // An index outside the system values yields a scratch value, reset on each call, so writes to
    // it are lost and reads give a default value.
    auto sys = [this](uint32_t i) -> SCRIPT_VALUE& {
        static SCRIPT_VALUE scratch;
        if (SCRIPT_VALUE* v = SystemValue(i)) return *v;
        scratch = SCRIPT_VALUE();
        return scratch;
    };
    // Without that value the direction is 0.
    const int32_t direction =
        store_.values.size() > kValueDirection ? store_.values[kValueDirection].integer : 0;
    if (code == kEscapeNewLine) {
        // While measuring, a new line only starts a new line width, when line measuring is on;
        // nothing is recorded and the pen does not move.
        if (measuring) {
            if (flags & kSysFlagMeasureLines) host_.Measure().lines.push_back(0);
            return;
        }
        if (recording) {
            RecordReplayByte(code);
            if (LOG_ENTRY* entry = log.Current()) entry->text += "\n";
        }
        if (host_.IsSceneSkip()) return;
        // Direction 0 returns to the line start and moves down by the line height. Direction 1
        // moves left by a cell width and back to the line's start y. Any other direction leaves
        // the pen where it is.
        if (direction == 0) {
            sys(kSysPenX) = sys(kSysLineStartX);
            sys(kSysPenY) = sys(kSysPenY) + sys(kSysLineHeight);
        } else if (direction == 1) {
            SCRIPT_VALUE& x = sys(kSysPenX);
            if (x.type == kValueInteger)
                x.integer = Wrap(static_cast<int64_t>(x.integer) - sys(kSysCellWidth).integer);
            sys(kSysPenY) = sys(kSysLineStartY);
        }
        // lineStart resets, so the line-breaking rule sees a fresh line.
        lineStart = 0;
    } else if (code == kEscapeRuby) {  // the ruby text runs nested up to its end code
        if (!measuring && recording) RecordReplayByte(code);
        store_.SetSystemFlagBits(kSysFlagRuby);
        // The line start, the limits and the pen come back after the run.
        constexpr uint32_t kSaved = kSysPenY - kSysLineStartX + 1;
        // The saved block runs from kSysLineStartX through kSysPenY, indexes treated as
        // contiguous. Only the integer fields are kept, and restore forces the type back to
        // integer.
        int32_t saved[kSaved];
        for (uint32_t k = 0; k < kSaved; ++k) saved[k] = sys(kSysLineStartX + k).integer;
        auto restore = [&] {
            store_.ClearSystemFlagBits(kSysFlagRuby);
            for (uint32_t k = 0; k < kSaved; ++k) {
                SCRIPT_VALUE& v = sys(kSysLineStartX + k);
                v.type = kValueInteger;
                v.integer = saved[k];
            }
        };
        // The pen and the line start both shift by the ruby offsets for the nested run; restore
        // undoes both.
        sys(kSysPenX) = sys(kSysPenX) + sys(kSysRubyOffsetX);
        sys(kSysPenY) = sys(kSysPenY) + sys(kSysRubyOffsetY);
        sys(kSysLineStartX) = sys(kSysLineStartX) + sys(kSysRubyOffsetX);
        sys(kSysLineStartY) = sys(kSysLineStartY) + sys(kSysRubyOffsetY);
        try {
            // The nested run advances this same script's cursor up to the ruby text's end code.
            host_.RunScriptToEnd(script);
        } catch (tagDOCUMENT_CODE code) {
            // A code that leaves the ruby text (back to title, a return, a
            // load) leaves no ruby state behind, or later text would be
            // drawn as ruby. A load has already put the loaded values in
            // place, so only the flag is cleared then.
            if (code == kDocRestore)
                store_.ClearSystemFlagBits(kSysFlagRuby);
            else
                restore();
            throw;
        }
        restore();
        // Flags are read afresh because the nested run can change them; a 0 byte then closes the
        // ruby text in the replay record.
        if ((Flags() & (kSysFlagRecord | kSysFlagEntryOpen)) ==
            (kSysFlagRecord | kSysFlagEntryOpen))
            RecordReplayByte(0);
    } else {
        // Any other escape code is reported and consumes only its own byte.
        Report("不明なエスケープシーケンスが使われています。");
    }
}
