// The shell's platform-neutral rules: which links leave for the system, the installed-build check,
// the start-at-login entry, the reveal routine and the host commands' answers to bad input.
#include "host/shell.h"
#include "host/host_commands.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace lorva::host {
namespace {

// The rows show that the scheme is matched without regard to case, since upper-case HTTP still
// leaves. The app's own lorva scheme stays inside, and file, javascript, data and ftp links never
// leave. A bare word and the empty string, which carry no scheme, are refused as well.
TEST(OpensWithSystem, OnlyWebMailAndPhoneLinksLeave) {
  struct Case {
    const char* uri;
    bool leaves;
  } cases[] = {
      {"https://www.bcb.gov.br/", true},
      {"HTTP://example.com", true},
      {"mailto:a@b.com", true},
      {"tel:+5511999999999", true},
      {"lorva://app/#/mes", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.com", false},
      {"https", false},
      {"", false},
  };
  // The URI is streamed into the failure message so that a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(opensWithSystem(c.uri), c.leaves) << c.uri;
}

// Both temporary directories start empty, and the only difference between them is the
// CMakeCache.txt written into one. In this test, that file alone is what makes a directory count
// as a build tree rather than an installed build.
TEST(InstalledBuild, TheBuildTreeIsNotInstalled) {
  testing::TempDir buildTree, installed;
  std::ofstream(buildTree.file("CMakeCache.txt")) << "# cache\n";
  EXPECT_FALSE(installedBuild(buildTree.path()));
  EXPECT_TRUE(installedBuild(installed.path()));
}

// In the unescaped C++ strings of the third row, each double quote, dollar sign and backtick gets
// two backslashes in front, and a lone backslash becomes four. A path with a space, as in the
// second row, needs only the surrounding quotes.
TEST(AutostartEntry, QuotesAndEscapesThePath) {
  struct Case {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/usr/bin/lorva", "Exec=\"/usr/bin/lorva\" --minimized\n"},
      {"/opt/Meu Lorva/lorva", "Exec=\"/opt/Meu Lorva/lorva\" --minimized\n"},
      {"/tmp/a\"b$c`d\\e", "Exec=\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\" --minimized\n"},
  };
  for (const auto& c : cases) {
    std::string entry = autostartEntry(c.path);
    // find is used instead of equality because the entry holds other lines. The next check pins
    // that the entry opens with the group header and the Type line.
    EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n")) << entry;
  }
}

// Records what the shell asks of the window; everything else answers as a quiet desktop would.
struct RecordingPlatform final : Platform {
  // Names of window calls and page events in the order the shell made them; the tests compare the
  // whole sequence.
  std::vector<std::string> steps;
  bool window = true;
  bool hasWindow() const override { return window; }
  void maximizeWindow() override { steps.push_back("maximize"); }
  void showWindow() override { steps.push_back("show"); }
  void unminimizeWindow() override { steps.push_back("unminimize"); }
  void focusWindow() override { steps.push_back("focus"); }
  void hideWindow() override { steps.push_back("hide"); }
  void emitToPage(std::string_view name, const json::value&) override { steps.push_back("emit " + std::string(name)); }
  // Always fails with the session bus's error name for a service nobody owns. The notify_open row
  // expects that exact text back as the reply's error.
  std::optional<std::string> notify(const std::string&, const std::string&, std::function<void()>) override {
    return "org.freedesktop.DBus.Error.ServiceUnknown";
  }
  std::optional<std::string> savePath;  // what the save dialog answers (nothing: cancelled)
  // Answers at once, inside the call, so the host command's reply has arrived by the time
  // runHostCommand returns. An unset savePath reads as a cancelled dialog.
  void askSavePath(const SaveRequest&, std::function<void(std::optional<std::string>)> done) override {
    done(savePath);
  }
  bool openWithSystem(const std::string&) override { return true; }
  void setAutostart(bool) override { steps.push_back("autostart"); }
  bool autostartEnabled() override { return false; }
  // Runs the work immediately on the calling thread, so anything the shell queues for later
  // completes inside the call under test.
  void post(std::function<void()> fn) override { fn(); }
};

// The first reveal puts maximize before show, unminimize and focus. The second reveal repeats only
// those three, so the shell must remember that it has already revealed once.
TEST(Shell, MaximizesOnlyOnTheFirstReveal) {
  RecordingPlatform platform;
  Shell shell(platform);
  shell.reveal();
  shell.reveal();
  EXPECT_EQ(platform.steps,
            (std::vector<std::string>{"maximize", "show", "unminimize", "focus", "show", "unminimize", "focus"}));
}

// While keep-in-tray is on, a close is declined: the page is told went-to-tray and the window
// hides. Once keep-in-tray is off, close is accepted and no steps are added, so the count stays at
// 2.
TEST(Shell, CloseHidesToTheTrayUntilKeepInTrayIsOff) {
  RecordingPlatform platform;
  Shell shell(platform);
  EXPECT_FALSE(shell.closeRequested());
  EXPECT_EQ(platform.steps, (std::vector<std::string>{"emit went-to-tray", "hide"}));
  shell.setKeepInTray(false);
  EXPECT_TRUE(shell.closeRequested());
  EXPECT_EQ(platform.steps.size(), 2u);
}

// Each row holds the command, the request body, whether the build counts as installed, and the
// expected status and exact reply body. An empty body passes for app_installed, but a JSON array
// is rejected. A saveFile with name and content answers 200 "false" because savePath is unset, so
// the dialog counts as cancelled. autostart_enable is refused outside an installed build, and an
// unknown command gets 404.
TEST(HostCommands, Answers) {
  struct Case {
    const char* command;
    const char* body;
    bool installed;
    int status;
    const char* reply;
  } cases[] = {
      {"app_installed", "", false, 200, "false"},
      {"app_installed", "{}", true, 200, "true"},
      {"set_keep_in_tray", "{\"enabled\":false}", false, 200, "null"},
      {"notify_open", "{\"title\":\"t\",\"body\":\"b\",\"route\":\"/alertas\"}", false, 400,
       "{\"error\":\"org.freedesktop.DBus.Error.ServiceUnknown\"}"},
      {"open_url", "{\"url\":\"file:///etc/passwd\"}", false, 400,
       "{\"error\":\"Este endereço não pode ser aberto.\"}"},
      {"saveFile", "{\"name\":\"copia.json\",\"content\":\"{}\"}", false, 200, "false"},
      {"saveFile", "{\"content\":\"{}\"}", false, 400, "{\"error\":\"Informe o nome do arquivo.\"}"},
      {"saveFile", "{\"name\":\"nota.pdf\",\"data\":\"JVBER*\"}", false, 400,
       "{\"error\":\"O conteúdo do arquivo não é válido.\"}"},
      {"autostart_enable", "{}", false, 400,
       "{\"error\":\"A inicialização com o sistema só existe na versão instalada do Lorva.\"}"},
      {"autostart_enable", "{}", true, 200, "null"},
      {"app_installed", "[1]", false, 400, "{\"error\":\"O corpo da requisição não é um JSON válido.\"}"},
      {"fetch", "{}", true, 404, "{\"error\":\"Operação desconhecida: fetch\"}"},
  };
  for (const auto& c : cases) {
    // A new platform and shell for each row, so a flag changed by one row never carries into the
    // next.
    RecordingPlatform platform;
    Shell shell(platform);
    std::optional<server::Reply> reply;
    runHostCommand(shell, c.installed, c.command, c.body, [&](server::Reply r) { reply = r; });
    // Asserted before dereferencing, since a reply that never arrived would otherwise be read as
    // empty.
    ASSERT_TRUE(reply) << c.command;
    EXPECT_EQ(reply->status, c.status) << c.command << ' ' << c.body;
    EXPECT_EQ(reply->body, c.reply) << c.command << ' ' << c.body;
  }
}

// An attachment's bytes travel as base64 and land in the chosen file unchanged (zero bytes, bytes that
// are no UTF-8, line ends).
TEST(HostCommands, SavedBytesAreWrittenExactly) {
  testing::TempDir dir;
  RecordingPlatform platform;
  platform.savePath = dir.file("recibo.jpg");
  Shell shell(platform);
  // The explicit length 15 is required because the literal contains embedded NULs, where the const
  // char* constructor would stop. The content also mixes CR LF with bytes above 0x7F.
  const std::string bytes("\xff\xd8\xff\xe0\0\x10JFIF\0\r\n\x80\xfe", 15);
  std::optional<server::Reply> reply;
  runHostCommand(shell, false, "saveFile",
                 R"({"name":"recibo.jpg","filterLabel":"Comprovante","data":"/9j/4AAQSkZJRgANCoD+"})",
                 [&](server::Reply r) { reply = r; });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "true");
  // Read in binary mode so that no line-end translation alters what is compared.
  std::ifstream written(*platform.savePath, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), bytes);
}

// A write that fails answers with the reason alone: the page says "Não foi possível salvar o arquivo
// (…)." around it, once.
TEST(HostCommands, AFailedSaveAnswersWithTheReasonOnly) {
  testing::TempDir dir;
  RecordingPlatform platform;
  // The subfolder is never created, so opening the file for writing must fail.
  platform.savePath = dir.file("pasta-que-nao-existe/copia.json");
  Shell shell(platform);
  std::optional<server::Reply> reply;
  runHostCommand(shell, false, "saveFile", R"({"name":"copia.json","content":"{}"})",
                 [&](server::Reply r) { reply = r; });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(reply->body, R"({"error":"a pasta escolhida não existe"})");
  // A failed save leaves no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(*platform.savePath));
}

TEST(HostCommands, SetKeepInTrayChangesTheFlag) {
  RecordingPlatform platform;
  Shell shell(platform);
  // The reply is ignored, because only the shell's flag after each call is checked, in both
  // directions.
  runHostCommand(shell, false, "set_keep_in_tray", "{\"enabled\":false}", [](server::Reply) {});
  EXPECT_FALSE(shell.keepInTray());
  runHostCommand(shell, false, "set_keep_in_tray", "{\"enabled\":true}", [](server::Reply) {});
  EXPECT_TRUE(shell.keepInTray());
}

}  // namespace
}  // namespace lorva::host
