/*
 * Loads script bytes and moves their cursor, counting live CScript objects so that the shared
 * archive is released with the last one. Load checks the header's table counts against the bytes
 * before taking them.
 */
#include "script/script.h"

namespace {

int g_liveScripts = 0;
std::unique_ptr<IScriptArchive> g_scriptArchive;

uint32_t ReadLe32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

IScriptArchive* SharedScriptArchive() {
    return g_scriptArchive.get();
}

void SetSharedScriptArchive(std::unique_ptr<IScriptArchive> archive) {
    g_scriptArchive = std::move(archive);
}

int CScript::LiveCount() {
    return g_liveScripts;
}

CScript::CScript() {
    ++g_liveScripts;
}

CScript::~CScript() {
    if (--g_liveScripts == 0) g_scriptArchive.reset();
}

bool CScript::Load(const CStringUTF8& name, std::vector<uint8_t> bytes, CStringUTF8* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.size() < 8) return fail("スクリプトのヘッダーがありません");
    uint32_t a = ReadLe32(bytes.data()), b = ReadLe32(bytes.data() + 4);
    // Computed in 64 bits so that huge counts cannot wrap: counts 2 and 3 give 8 + 20 = 28, where
    // the code starts.
    uint64_t header = 8 + 4 * (static_cast<uint64_t>(a) + b);
    if (header > bytes.size())
        return fail("スクリプトのオフセットテーブルがファイルの終わりを越えています");
    // The code size must fit the 32-bit cursor.
    if (bytes.size() - header > UINT32_MAX) return fail("スクリプトが大きすぎます");
    bytes_ = std::move(bytes);
    countA_ = a;
    countB_ = b;
    code_ = bytes_.data() + header;
    codeSize_ = static_cast<uint32_t>(bytes_.size() - header);
    cursor_ = 0;
    overrun_ = false;
    name_ = name;
    return true;
}

void CScript::LoadCode(const CStringUTF8& name, const uint8_t* code, size_t size) {
    bytes_.assign(code, code + size);
    countA_ = countB_ = 0;
    code_ = bytes_.data();
    codeSize_ = static_cast<uint32_t>(bytes_.size());
    cursor_ = 0;
    overrun_ = false;
    name_ = name;
}

bool CScript::JumpToEntry(int table, uint32_t i) {
    if (i >= TableSize(table)) return false;
    // Table B follows table A: with countA_ 2, entry 1 of B sits at byte 8 + 4 * 3 = 20.
    const uint8_t* entry = bytes_.data() + 8 + 4 * (table == 0 ? i : countA_ + i);
    return Seek(ReadLe32(entry));
}
