#pragma once

#include <QString>

namespace crivex::demo {

struct DemoFacts;

// The memos the demo's memo service starts with, for a few named clients: one RTF document per
// client as folder/<digits>.rtf, and the storage path (caminho_memo) they belong to in
// folder/path. scripts/demo.sh hands them to the service when its storage holds no memo yet.
// Always the same documents for the same facts. Failures are an Error in the user's words.
void WriteDemoMemos(const QString &folder, const DemoFacts &facts);

} // namespace crivex::demo
