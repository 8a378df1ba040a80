// "/conta": signed out, the sign-in screen (with sign-up and recovery); signed in, the account page and
// the screens it opens. The engine does every step; this page only moves between screens.
import { useState } from "preact/hooks";
import { PageHeader } from "../../ui/controls";
import { useView } from "../../ui/data";
import { navigate } from "../../shell/router";
import type { PageProps } from "../../shell/routes";
import type { AccountView } from "./account_model";
import { AccountHome, type AccountScreen } from "./account_home";
import { Recover } from "./recover";
import { ChangePassword, DeleteAccount, NewRecoveryCode } from "./security_screens";
import { SignIn } from "./sign_in";
import { SignUp } from "./sign_up";
import { StorageChoice } from "./storage_choice";
import { VerifyEmail } from "./verify_email";

type Screen = AccountScreen | "home" | "signin" | "signup" | "recover" | "choose";

export default function AccountPage(_: PageProps) {
  const { data: view, reload } = useView<AccountView>("view.account");
  const [screen, setScreen] = useState<Screen>("home");
  if (!view) return <section class="page loading" data-route="/conta" aria-busy="true" />;

  const home = () => {
    setScreen("home");
    reload();
  };
  // After signing in: a device already on the account store goes to the account page, any other chooses.
  const signedIn = (accountStorage: boolean) => {
    reload();
    setScreen(accountStorage ? "home" : "choose");
  };
  const toSettings = () => navigate("/config");

  let body;
  if (!view.signedIn) {
    if (screen === "signup") body = <SignUp onSignIn={() => setScreen("signin")} onFinished={home} />;
    else if (screen === "recover") body = <Recover onDone={signedIn} onBack={() => setScreen("signin")} />;
    else body = <SignIn onDone={signedIn} onSignUp={() => setScreen("signup")} onForgot={() => setScreen("recover")} />;
  } else if (screen === "signup") {
    // The last steps of a sign-up run after the account exists.
    body = <SignUp onSignIn={home} onFinished={home} />;
  } else if (screen === "verify") body = <VerifyEmail email={view.email} onDone={home} onLater={home} />;
  else if (screen === "storage" || screen === "choose") body = <StorageChoice step={screen === "choose" ? "" : undefined} current={view.storage} onDone={home} onLater={home} />;
  else if (screen === "password") body = <ChangePassword onDone={home} />;
  else if (screen === "newcode") body = <NewRecoveryCode onDone={home} />;
  else if (screen === "delete") body = <DeleteAccount onDeleted={toSettings} onCancel={home} />;
  else body = <AccountHome view={view} open={setScreen} onLeft={toSettings} />;

  return (
    <section class="page account" data-route="/conta">
      <PageHeader title="Conta e armazenamento" />
      {body}
    </section>
  );
}
