// The document normaliser and its load repairs over any parsed value: they never fail, the result is a
// document that normalising again leaves as it is, it survives the storage envelope, and every repair
// runs over any transaction list.
#include "engine/core/document.h"
#include "engine/core/data_envelope.h"
#include "engine/core/json.h"
#include "engine/core/load_repairs.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>

using namespace lorva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = json::tryParse(fuzz::textOf(data, size));
  if (!input) return 0;
  const std::string now = "2025-05-28T12:00:00.000Z";

  if (input->is_object()) {
    // Every repair, whatever settings.repairs says is already done.
    json::array transactions = json::getArray(*input, "transactions");
    auto done = runLoadRepairs(transactions, {});
    fuzz::require(runLoadRepairs(transactions, done) == done, "um reparo rodou duas vezes");
  }

  json::value once = normaliseDocument(*input, now);
  fuzz::require(json::isPlainObject(once), "o documento normalizado não é um objeto");
  for (const auto& name : recordCollections()) {
    const json::value* list = json::field(once, name);
    fuzz::require(list && list->is_array(), "coleção ausente no documento normalizado");
    for (const auto& record : list->get_array()) fuzz::require(record.is_object(), "registro que não é objeto");
  }
  std::string text = json::stringify(once);
  json::value twice = normaliseDocument(once, "2030-01-01T00:00:00.000Z");
  fuzz::require(json::stringify(twice) == text, "normalizar de novo muda o documento");
  // A document deeper than that is refused before it is stored, so it never meets the envelope.
  if (json::depth(once) <= json::kMaxDocumentDepth) {
    fuzz::require(json::stringify(documentFromEnvelope(envelopeOf(once))) == text,
                  "o documento muda ao passar pelo envelope de armazenamento");
  }
  return 0;
}
