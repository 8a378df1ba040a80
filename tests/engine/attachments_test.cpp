// Attachments: sizes and names, the kind kept, the types the face may be served, a picture whose header
// declares too many pixels refused before anything decodes it, the 10 MiB limit, an add that arrives
// after its editor was cancelled, the batch of a cancelled editor, which bytes can be saved, and the
// orphan sweep's grace.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/capture/attachment_rules.h"
#include "engine/core/errors.h"
#include "engine/platform/blob_listing.h"
#include "engine/platform/database.h"
#include "engine/sync/base64.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

TEST(AttachmentRules, SizesNamesKindsAndTypes) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } sizes[] = {{0, "1 KB"},          {300, "1 KB"},       {1536, "2 KB"},
               {1048575, "1024 KB"}, {1048576, "1,0 MB"}, {2621440, "2,5 MB"}};
  for (const auto& s : sizes) EXPECT_EQ(formatSize(s.bytes), s.text) << s.bytes;

  const struct {
    const char* name;
    const char* clean;
  } names[] = {{"../../etc/passwd", "....etcpasswd"},
               {"C:\\fotos\\nota.pdf", "C:fotosnota.pdf"},
               {"recibo\n\t.jpg", "recibo.jpg"},
               {"  comprovante.png  ", "comprovante.png"},
               {"a\xc2\x85"
                "b",
                "ab"},  // U+0085, a C1 control
               {"/", "anexo"}};
  for (const auto& n : names) EXPECT_EQ(cleanAttachmentName(n.name), n.clean) << n.name;

  EXPECT_EQ(attachmentKindFor("produto", "application/pdf", "x"), "nota");
  EXPECT_EQ(attachmentKindFor("produto", "", "NFE.XML"), "nota");
  EXPECT_EQ(attachmentKindFor("produto", "image/jpeg", "foto.jpg"), "produto");
  EXPECT_EQ(attachmentKindFor("comprovante", "application/pdf", "x.pdf"), "comprovante");

  const struct {
    const char* type;
    const char* name;
    const char* served;  // "" for none
  } types[] = {{"image/png", "a.png", "image/png"},
               {"IMAGE/JPEG; q=1", "a.jpg", "image/jpeg"},
               {"image/svg+xml", "a.svg", "image/svg+xml"},
               {"application/pdf", "a.pdf", "application/pdf"},
               {"text/xml", "nfe.xml", "text/plain; charset=utf-8"},
               {"application/octet-stream", "nfe.xml", "text/plain; charset=utf-8"},
               {"text/html", "a.html", ""},
               {"application/xhtml+xml", "a.xhtml", ""},
               {"application/x-msdownload", "a.exe", ""}};
  for (const auto& t : types) EXPECT_EQ(servedType(t.type, t.name).value_or(""), t.served) << t.type;
}

std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xff));
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour, …, a CRC never checked
  return b;
}

TEST(AttachmentRules, TheHeaderTellsThePixelsBeforeAnyDecoding) {
  std::optional<PixelSize> png = declaredPixelSize(pngHeader(12000, 9000));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 12000);
  EXPECT_EQ(png->height, 9000);
  // JPEG: SOI, an APP0 segment, then SOF0 with height 3000 and width 4000.
  std::string jpeg = std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x0b\xb8\x0f\xa0", 17);
  std::optional<PixelSize> jpg = declaredPixelSize(jpeg);
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->width, 4000);
  EXPECT_EQ(jpg->height, 3000);
  EXPECT_FALSE(declaredPixelSize("%PDF-1.7"));
}

class Attachments : public testing::EngineFixture {
 protected:
  Attachments() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(R"({"bills":[{"id":"b1","name":"Luz","amount":100,"recurrence":"monthly","start":"2026-01","dueDay":5}]})");
  }
  json::value add(std::string_view owner, const std::string& name, const std::string& type, const std::string& bytes,
                  std::optional<int> batch = std::nullopt) {
    json::object args{
        {"owner", owner},
        {"kind", "produto"},
        {"files", json::array{json::object{{"name", name}, {"type", type}, {"data", sync::base64Encode(bytes)}}}}};
    if (batch) args["batch"] = *batch;
    return call("addAttachments", json::stringify(args));
  }
  size_t records() { return json::getArray(doc(), "attachments").size(); }
  size_t blobs() { return listBlobIds(*engine_->database()).size(); }
};

TEST_F(Attachments, AddedFilesAreCountedAndReadBack) {
  json::value r = add("bill:b1", "nota\x01.pdf", "application/pdf", "%PDF-1.7 pequeno");
  EXPECT_EQ(json::getText(json::getObject(r, "toast"), "text"), "Anexo adicionado.");
  ASSERT_EQ(records(), 1u);
  const json::value& record = json::getArray(doc(), "attachments")[0];
  EXPECT_EQ(json::getText(record, "kind"), "nota");  // a PDF asked for as a product photo
  EXPECT_EQ(json::getText(record, "name"), "nota.pdf");
  EXPECT_EQ(json::stringify(call("attachmentCounts")), R"({"bill:b1":1})");
  json::value data = call("attachmentData", json::stringify(json::object{{"id", json::getText(record, "id")}}));
  EXPECT_EQ(*sync::base64Decode(json::getText(data, "data")), "%PDF-1.7 pequeno");
  EXPECT_EQ(json::getText(data, "type"), "application/pdf");
  // The bill's row counts it.
  EXPECT_EQ(json::getNumber(json::getArray(call("view.bills", R"({"month":"2026-03"})"), "monthly")[0], "attachments"),
            1);
}

// "Baixar" is offered only for bytes this device has or can fetch: kept here, or uploaded to the
// synchronised copy. A record that came without its bytes (never uploaded) has nothing to save.
TEST_F(Attachments, TheListSaysWhoseBytesCanBeSaved) {
  add("bill:b1", "aqui.jpg", "image/jpeg", "bytes daqui");
  for (const char* record : {R"({"id":"sem-bytes","owner":"bill:b1","kind":"nota","name":"longe.pdf",
                                 "type":"application/pdf","size":10})",
                             R"({"id":"na-nuvem","owner":"bill:b1","kind":"nota","name":"nuvem.pdf",
                                 "type":"application/pdf","size":10,"remote":true})"})
    call("upsert", std::string(R"({"collection":"attachments","record":)") + record + "}");
  std::map<std::string, bool> available;
  json::value rows = call("attachmentsOf", R"({"owner":"bill:b1"})");
  for (const json::value& row : rows.as_array())
    available[std::string(json::getText(row, "name"))] = json::isTrue(row, "available");
  EXPECT_EQ(available, (std::map<std::string, bool>{{"aqui.jpg", true}, {"longe.pdf", false}, {"nuvem.pdf", true}}));
  EXPECT_THROW(call("attachmentData", R"({"id":"sem-bytes"})"), UserError);
}

TEST_F(Attachments, OversizedFilesAndPixelBombsAreRefusedAndNothingIsStored) {
  json::value big = add("transaction:t1", "nota.pdf", "application/pdf", std::string(12 * 1024 * 1024, 'x'));
  EXPECT_EQ(json::getNumber(big, "added"), 0);
  EXPECT_EQ(json::getText(json::getObject(big, "toast"), "text"), "Maior que 10 MB, não anexado: nota.pdf");
  // 100 megapixels declared in 33 bytes: refused without decoding a pixel.
  json::value bomb = add("transaction:t1", "bomba.png", "image/png", pngHeader(10000, 10000));
  EXPECT_EQ(json::getText(json::getObject(bomb, "toast"), "text"),
            "Imagem grande demais (mais de 50 megapixels), não anexada: bomba.png");
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(blobs(), 0u);
  EXPECT_THROW(add("conta:x", "a.png", "image/png", "x"), UserError);
}

TEST_F(Attachments, ACancelledEditorKeepsNothing) {
  // Two files added while the editor is open, then the editor is cancelled.
  int batch =
      static_cast<int>(json::getNumber(call("openAttachmentBatch", R"({"owner":"transaction:novo"})"), "batch"));
  add("transaction:novo", "a.jpg", "image/jpeg", "um", batch);
  add("transaction:novo", "b.jpg", "image/jpeg", "dois", batch);
  EXPECT_EQ(records(), 2u);
  EXPECT_EQ(json::getNumber(call("discardAttachmentBatch", R"({"owner":"transaction:novo"})"), "removed"), 2);
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(blobs(), 0u);
  // An add that arrives after the cancel stores nothing.
  json::value late = add("transaction:novo", "c.jpg", "image/jpeg", "tres", batch);
  EXPECT_EQ(json::getNumber(late, "added"), 0);
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(blobs(), 0u);
}

TEST_F(Attachments, OrphanBytesGoOnlyAfterTheGracePeriod) {
  add("bill:b1", "kept.jpg", "image/jpeg", "fica");
  engine_->database()->writeBlob("orphan-1", "sem registro");
  EXPECT_EQ(json::getNumber(call("sweepOrphanBlobs"), "deleted"), 0);  // first seen now
  clock_->advance(59000);
  EXPECT_EQ(json::getNumber(call("sweepOrphanBlobs"), "deleted"), 0);
  clock_->advance(1000);
  EXPECT_EQ(json::getNumber(call("sweepOrphanBlobs"), "deleted"), 1);
  EXPECT_EQ(blobs(), 1u);  // the recorded one stays
  EXPECT_EQ(records(), 1u);
}

}  // namespace
}  // namespace lorva
