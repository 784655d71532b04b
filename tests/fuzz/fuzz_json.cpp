// JSON documents: parsed, the tree walked through every getter, written back
// and parsed again.
#include "core/json.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// Calls each scalar getter on the node whatever its kind, then recurses into object members and
// array elements, so the getters run on every value the parser built.
void Walk(const IProfileJson* node) {
    node->GetBool();
    node->GetDouble();
    node->GetFloat();
    node->GetInt64();
    node->GetInt();
    node->GetString();
    if (auto* object = dynamic_cast<const IProfileJsonObject*>(node)) {
        for (const auto& m : object->Members()) {
            object->GetMember(m->GetKey());
            Walk(m.get());
        }
    } else if (auto* array = dynamic_cast<const IProfileJsonArray*>(node)) {
        for (const auto& e : array->Elements()) Walk(e.get());
        // Asks for the index one past the last element.
        array->GetAt(array->Count());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CProfileJson json;
    json.Parse(CStringUTF8(fuzz::Bytes(data, size)));
    if (IProfileJsonObject* root = json.GetRoot()) {
        Walk(root);
        // The gallery's own reads.
        if (IProfileJson* flag = root->GetMember("flag")) flag->GetAt(0);
        // Adds a member the parser did not make, so the serializer writes a changed tree before it
        // is parsed again.
        root->AddValue("added", kJsonInt)->SetInt(5);
        CProfileJson back;
        back.Parse(json.Serialize());
    }
    return 0;
}
