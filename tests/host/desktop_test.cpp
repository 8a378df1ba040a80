// The desktop program end to end, under Xvfb with a window manager and a private D-Bus session
// (tests/host/desktop_session.sh sets them up): the window, single instance, close to tray, the
// keep-in-tray switch and a notification click, observed through the window manager and the
// program's trace lines.
#include "tests/host/desktop_program.h"
#include "tests/host/fake_notifications.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace lorva::testing {
namespace {

class Desktop : public ::testing::Test {
 protected:
  // A launch with this test's own data, web storage and config; `script` runs in the page (through
  // the face's own transport) once the face has booted.
  std::unique_ptr<DesktopProgram> launch(std::vector<std::string> args = {}, const std::string& script = "") {
    std::map<std::string, std::string> env{{"XDG_DATA_HOME", home_.file("data")},
                                           {"XDG_CONFIG_HOME", home_.file("config")},
                                           {"XDG_CACHE_HOME", home_.file("cache")},
                                           {"NO_AT_BRIDGE", "1"}};
    if (!script.empty()) env["LORVA_HOST_TEST_SCRIPT"] = script;
    return std::make_unique<DesktopProgram>(LORVA_BINARY, args, env);
  }

  TempDir home_;
};

TEST_F(Desktop, StartsMaximizedShowingTheBootedFace) {
  auto lorva = launch();
  ASSERT_TRUE(lorva->waitForTrace("face booted")) << lorva->output();
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = shownLorvaWindow()) && maximized(*window); })) << lorva->output();
}

// A first launch: the onboarding skipped and the terms accepted through the page itself, then the home
// page shows its figures; the script moves on to the month page only once they are there.
TEST_F(Desktop, ANewPersonSkipsTheOnboardingAndReachesTheHomePage) {
  auto lorva = launch({}, R"((async () => {
    const until = async (find) => {
      for (;;) {
        const found = find();
        if (found) return found;
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    const button = (text) => until(() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text));
    (await button("Pular e abrir sem PIN")).click();
    (await button("Li e aceito")).click();
    await until(() => document.querySelector("section.page[data-route='/'] .band-value"));
    location.hash = "#/mes";
  })())");
  ASSERT_TRUE(lorva->waitForTrace("face booted")) << lorva->output();
  EXPECT_TRUE(lorva->waitForTrace("uri lorva://app/#/mes")) << lorva->output();
}

TEST_F(Desktop, MinimizedStartShowsNoWindowUntilASecondLaunchRevealsIt) {
  auto lorva = launch({"--minimized"});
  ASSERT_TRUE(lorva->waitForTrace("stayed in the tray")) << lorva->output();
  ASSERT_TRUE(lorva->waitForTrace("uri lorva://app/")) << lorva->output();
  EXPECT_FALSE(shownLorvaWindow());

  auto second = launch({"--minimized"});
  EXPECT_EQ(second->waitForExit(), 0) << second->output();
  ASSERT_TRUE(lorva->waitForTrace("revealed for a second launch")) << lorva->output();
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = shownLorvaWindow()) && maximized(*window); }));
  EXPECT_TRUE(lorva->waitForTrace("face booted")) << lorva->output();
  EXPECT_FALSE(second->output().find("lorva-host: started") != std::string::npos) << "a second instance started";
}

TEST_F(Desktop, CloseHidesToTheTrayAndTellsTheFace) {
  auto lorva = launch();
  ASSERT_TRUE(lorva->waitForTrace("face booted")) << lorva->output();
  ASSERT_TRUE(eventually([] { return shownLorvaWindow().has_value(); }));
  requestClose();
  ASSERT_TRUE(lorva->waitForTrace("event went-to-tray delivered")) << lorva->output();
  EXPECT_TRUE(eventually([] { return !shownLorvaWindow(); }));
  EXPECT_FALSE(lorva->waitForExit(0ms)) << "closing to the tray ended the program";
}

TEST_F(Desktop, CloseEndsTheProgramOnceKeepInTrayIsOff) {
  auto lorva = launch({}, R"(window.__lorvaTransport.call("set_keep_in_tray", { enabled: false }))");
  ASSERT_TRUE(lorva->waitForTrace("host set_keep_in_tray 200")) << lorva->output();
  ASSERT_TRUE(eventually([] { return shownLorvaWindow().has_value(); }));
  requestClose();
  EXPECT_EQ(lorva->waitForExit(), 0) << lorva->output();
}

TEST_F(Desktop, NotificationClickRevealsTheWindowOnItsRoute) {
  FakeNotifications service;
  auto lorva = launch({}, R"(window.__lorvaTransport.call("notify_open",
      { title: "Conta vence hoje", body: "Energia: R$ 180,00", route: "/alertas" }))");
  auto notified = service.waitForNotify(30s);
  ASSERT_TRUE(notified) << lorva->output();
  EXPECT_EQ(notified->summary, "Conta vence hoje");
  EXPECT_EQ(notified->body, "Energia: R$ 180,00");
  ASSERT_TRUE(lorva->waitForTrace("host notify_open 200")) << lorva->output();

  ASSERT_TRUE(eventually([] { return shownLorvaWindow().has_value(); }));
  requestClose();
  ASSERT_TRUE(lorva->waitForTrace("event went-to-tray delivered")) << lorva->output();
  ASSERT_TRUE(eventually([] { return !shownLorvaWindow(); }));

  service.invoke(notified->id, "default");
  EXPECT_TRUE(lorva->waitForTrace("event open-route delivered")) << lorva->output();
  EXPECT_TRUE(lorva->waitForTrace("uri lorva://app/#/alertas")) << lorva->output();
  EXPECT_TRUE(eventually([] { return shownLorvaWindow().has_value(); }));
}

TEST_F(Desktop, NotifyOpenRejectsWhenNoNotificationServiceAnswers) {
  auto lorva = launch({}, R"(window.__lorvaTransport.call("notify_open", { title: "t", body: "b", route: "/" }))");
  EXPECT_TRUE(lorva->waitForTrace("host notify_open 400")) << lorva->output();
}

}  // namespace
}  // namespace lorva::testing
