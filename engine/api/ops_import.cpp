// Statement import: the preview (read and classify the file, write nothing) and the import itself (the
// same reading again, the person's per-row choices on top, one upsertMany with an undo token). The face
// sends the file's bytes both times, so nothing it holds is taken on trust.
#include <map>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/undo_tokens.h"
#include "engine/core/catalogue.h"
#include "engine/core/errors.h"
#include "engine/import/import_review.h"
#include "engine/import/statement.h"
#include "engine/import/text_decoding.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/base64.h"

namespace lorva::api {
namespace {

// 20 << 20 is 20 × 1,048,576 = 20,971,520 bytes, the 20 MB the error message names.
constexpr size_t kMaxFileBytes = 20u << 20;

// This holds everything both preview and import derive from the uploaded file. Both go through
// readFile, so the import classifies the rows from the bytes again instead of reusing the preview.
struct ReadFile {
  std::string fileName;
  ParsedStatement parsed;
  std::string format;  // "csv" or "ofx"
  // This records whether the text has the card-invoice layout. It is separate from
  // context.cardInvoice, the switch the person controls.
  bool cardInvoiceLayout = false;
  ImportContext context;
  std::vector<ReviewRow> review;
};

// The steps run in order: decode the base64, check the size of the decoded bytes, decode them to
// text, detect the format, and parse. A file with no parsed rows fails before the institution is
// checked or any review is built.
ReadFile readFile(Engine& e, const json::object& a) {
  ReadFile f;
  f.fileName = argText(a, "fileName");
  std::optional<std::string> bytes = sync::base64Decode(argText(a, "bytes"));
  if (!bytes) throw UserError("Não consegui ler o arquivo enviado. Escolha o arquivo de novo.", "bytes");
  if (bytes->size() > kMaxFileBytes)
    throw UserError("O arquivo passa de 20 MB. Exporte um período menor no app do banco.", "bytes");
  std::string text = decodeStatementBytes(*bytes);
  f.format = isOfxStatement(f.fileName, text) ? "ofx" : "csv";
  f.parsed = parseStatement(f.fileName, text);
  if (f.parsed.rows.empty())
    throw UserError("Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX.", "bytes");
  f.cardInvoiceLayout = isCardInvoiceCsv(f.fileName, text);

  const json::value& doc = e.store().data();
  // An absent or empty institutionId means no account was chosen. A non-empty one must match the
  // id of some stored institution.
  if (auto id = optText(a, "institutionId"); id && !id->empty()) {
    bool known = false;
    for (const json::value& inst : json::getArray(doc, "institutions"))
      known = known || json::getText(inst, "id") == *id;
    if (!known) throw UserError("Conta ou cartão não encontrado.", "institutionId");
    f.context.institutionId = *id;
  }
  // A file in the card-invoice layout turns the switch on when it is chosen; otherwise the switch stays.
  f.context.cardInvoice = optBool(a, "cardInvoice", false) || (optBool(a, "fileChanged", false) && f.cardInvoiceLayout);
  // Every row is classified against the current document and the context built above.
  f.review = reviewStatement(f.parsed.rows, doc, f.context);
  return f;
}

// The person's choices per row ({key: {include, categoryId}}), checked whole before any is applied.
void applyEdits(const json::object& a, std::vector<ReviewRow>& review, const json::value& doc) {
  // With no edits, or null edits, the rows stay exactly as reviewStatement classified them.
  if (!a.contains("edits") || a.at("edits").is_null()) return;
  const json::object& edits = argObject(a, "edits");
  const json::array& categories = json::getArray(doc, "categories");
  // The map indexes rows by key. If two rows share a key, the later one wins.
  std::map<std::string, ReviewRow*> byKey;
  for (ReviewRow& r : review) byKey[r.key] = &r;
  // This first pass only validates, so one bad edit leaves no row changed. A key missing from the
  // review means the file no longer reads as it did in the preview.
  for (const auto& kv : edits) {
    auto it = byKey.find(std::string(kv.key()));
    if (it == byKey.end() || !kv.value().is_object())
      throw UserError("O arquivo mudou desde a prévia. Escolha o arquivo de novo.", "edits");
    const json::object& edit = kv.value().get_object();
    if (edit.contains("include") && !edit.at("include").is_bool())
      throw UserError("Escolha inválida para a linha " + std::string(kv.key()) + ".", "edits");
    if (edit.contains("categoryId") && !edit.at("categoryId").is_null()) {
      if (!edit.at("categoryId").is_string()) throw UserError("Categoria inválida.", "edits");
      std::string_view id = edit.at("categoryId").get_string();
      // An empty categoryId is accepted and clears the row's category. A non-empty one must exist
      // in the categories.
      if (!id.empty() && !findCategory(categories, id)) throw UserError("Categoria não encontrada.", "edits");
    }
  }
  // The second pass applies the edits. Indexing with [] finds a row every time here, because the
  // first pass proved that each key exists.
  for (const auto& kv : edits) {
    ReviewRow& r = *byKey[std::string(kv.key())];
    const json::object& edit = kv.value().get_object();
    if (edit.contains("include")) r.include = edit.at("include").get_bool();
    // An income never takes an expense category, whatever is sent.
    if (edit.contains("categoryId") && r.row.type == "expense")
      r.categoryId = edit.at("categoryId").is_string() ? std::string(edit.at("categoryId").get_string()) : "";
  }
}

// An empty categoryId goes out as null, so the face sees "no category" rather than an empty
// string.
json::value rowJson(const ReviewRow& r) {
  return json::object{{"key", r.key},
                      {"date", r.row.date},
                      {"description", r.row.description},
                      {"amount", r.row.amount},
                      {"type", r.row.type},
                      {"categoryId", r.categoryId.empty() ? json::value(nullptr) : json::value(r.categoryId)},
                      {"include", r.include},
                      {"duplicate", r.duplicate},
                      {"payment", r.payment}};
}

// Preview writes nothing. "ignored" is null when ignoredSummary has nothing to report about the
// skipped lines.
json::value preview(Engine& e, const json::object& a) {
  ReadFile f = readFile(e, a);
  const json::value& doc = e.store().data();
  json::array rows;
  for (const ReviewRow& r : f.review) rows.push_back(rowJson(r));
  std::optional<std::string> ignored = ignoredSummary(f.parsed.skipped);
  return json::object{{"fileName", f.fileName},
                      {"format", f.format},
                      {"cardInvoice", f.context.cardInvoice},
                      {"rows", std::move(rows)},
                      {"summary", reviewSummary(f.review)},
                      {"ignored", ignored ? json::value(*ignored) : json::value(nullptr)},
                      {"cardPaymentNotice", cardPaymentNotice(f.review, doc, f.context)}};
}

json::value importStatement(Engine& e, const json::object& a) {
  // A store that cannot be written fails here, before the file is read or any edit is checked.
  e.store().requireWritable();
  ReadFile f = readFile(e, a);
  applyEdits(a, f.review, e.store().data());
  // Rows marked not included, including those unmarked by the edits, do not become records. If
  // none are left, the import fails.
  json::array records = importedTransactions(f.review, f.context.institutionId);
  if (records.empty()) throw UserError("Nenhum lançamento marcado para importar.", "edits");
  UndoEntry entry;
  // One undo record is listed per imported transaction id before the write, so the token can
  // address every added row.
  for (const json::value& r : records)
    entry.records.push_back({"transactions", std::string(json::getText(r, "id")), 0, nullptr});
  size_t n = records.size();
  e.store().upsertMany("transactions", records, false);
  // The undo goes out as a token from UndoTokens, not through actionAnswer, and is returned next
  // to the count.
  std::string token = e.component<UndoTokens>().add(std::move(entry));
  // The wording follows the count: 1 gives "1 lançamento importado." and 3 gives "3 lançamentos
  // importados.".
  std::string text = n == 1 ? "1 lançamento importado." : std::to_string(n) + " lançamentos importados.";
  return json::object{{"added", n},
                      {"toast", json::object{{"text", std::move(text)}, {"tone", "success"}}},
                      {"undo", std::move(token)}};
}

// What the import's fields offer: every institution (any kind) and the categories.
json::value choices(Engine& e, const json::object&) {
  const json::value& doc = e.store().data();
  json::array institutions, categories;
  // Entries without a text id are left out. An institution without a name is shown as "Sem nome".
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (json::hasText(i, "id"))
      institutions.push_back(json::object{{"id", json::getText(i, "id")},
                                          {"name", json::hasText(i, "name") ? json::getText(i, "name") : "Sem nome"},
                                          {"kind", json::getText(i, "kind")}});
  for (const json::value& c : json::getArray(doc, "categories"))
    if (json::hasText(c, "id"))
      categories.push_back(json::object{{"id", json::getText(c, "id")}, {"name", json::getText(c, "name")}});
  return json::object{{"institutions", std::move(institutions)}, {"categories", std::move(categories)}};
}

}  // namespace

void registerImportOps(Registry& r) {
  r.add("view.import", {}, choices);
  // Preview and import take the same file arguments, so both read the same bytes the same way.
  // Only the import adds edits.
  r.add("previewStatementImport", {"fileName", "bytes", "institutionId", "cardInvoice", "fileChanged"}, preview);
  r.add("importStatement", {"fileName", "bytes", "institutionId", "cardInvoice", "fileChanged", "edits"},
        importStatement);
}

}  // namespace lorva::api
