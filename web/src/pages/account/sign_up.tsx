// "Criar conta" in four steps: the form; the recovery code to keep (the account is created when the
// person continues from it); the e-mail code; where to keep the copy.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { looksLikeEmail, MIN_ACCOUNT_PASSWORD } from "./account_model";
import { ErrorLine, Field, Screen, useAction } from "./form_parts";
import { DERIVING } from "./sign_in";
import { RecoveryCode } from "./recovery_code";
import { StorageChoice } from "./storage_choice";
import { VerifyEmail } from "./verify_email";

interface Form {
  name: string;
  email: string;
  password: string;
  confirm: string;
}

function StepForm({ form, setForm, onNext, onSignIn }: { form: Form; setForm: (f: Form) => void; onNext: () => void; onSignIn: () => void }) {
  const [tried, setTried] = useState(false);
  const [accepted, setAccepted] = useState(false);
  const set = (k: keyof Form) => (v: string) => setForm({ ...form, [k]: v });
  const emailError = tried && !looksLikeEmail(form.email) ? "Confira o e-mail." : null;
  const passwordError = tried && [...form.password].length < MIN_ACCOUNT_PASSWORD ? "Use 12 caracteres ou mais." : null;
  const confirmError =
    tried && form.confirm === ""
      ? "Digite a senha de novo."
      : (tried || form.confirm.length >= form.password.length) && form.confirm !== "" && form.confirm !== form.password
        ? "As senhas não conferem."
        : null;
  const submit = () => {
    setTried(true);
    if (!looksLikeEmail(form.email) || [...form.password].length < MIN_ACCOUNT_PASSWORD || form.confirm !== form.password || !accepted) return;
    onNext();
  };
  return (
    <Screen step="Passo 1 de 4" title="Criar conta" lead="Leva um minuto. O que já está neste aparelho vai junto.">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <Field label="Como quer ser chamado" value={form.name} onInput={set("name")} autoComplete="nickname" />
        <Field label="E-mail" value={form.email} onInput={set("email")} type="email" inputMode="email" autoComplete="username" error={emailError} />
        <Field label="Senha" value={form.password} onInput={set("password")} type="password" autoComplete="new-password" hint="12 caracteres ou mais" error={passwordError} />
        <Field label="Confirmar senha" value={form.confirm} onInput={set("confirm")} type="password" autoComplete="new-password" error={confirmError} />
        <div class="account-note">
          <strong>A senha também tranca os seus dados.</strong>
          <p class="small">
            É ela que gera, aqui no aparelho, a chave que embaralha tudo antes de sair. Nem o Lorva consegue abrir. Por isso, no próximo passo você recebe um código de recuperação.
          </p>
        </div>
        <label class="check">
          <input type="checkbox" checked={accepted} onChange={(e) => setAccepted(e.currentTarget.checked)} />
          <span>
            Li e aceito os <a href="#/termos">termos de uso</a> e a <a href="#/privacidade">política de privacidade</a>.
          </span>
        </label>
        {tried && !accepted && <p class="tone-bad small">Para criar a conta, aceite os termos.</p>}
        <button class="btn primary wide" type="submit">
          Criar conta
        </button>
      </form>
      <p class="account-switch">
        Já tem conta?{" "}
        <button class="link-btn" onClick={onSignIn}>
          Entrar
        </button>
      </p>
    </Screen>
  );
}

function StepCode({ code, form, onCreated, onBack }: { code: string; form: Form; onCreated: (verified: boolean) => void; onBack: () => void }) {
  const [kept, setKept] = useState(false);
  const { busy, error, run } = useAction();
  const create = () =>
    run(async () => {
      const answer = await call<{ verified: boolean }>("accountSignUp", { name: form.name, email: form.email, password: form.password, code, userAgent: navigator.userAgent });
      onCreated(answer.verified);
    });
  return (
    <Screen step="Passo 2 de 4" title="Guarde este código" lead="Se um dia esquecer a senha, só ele abre a cópia dos seus dados. O Lorva não guarda este código e não consegue recuperá-lo." onBack={busy ? undefined : onBack}>
      <RecoveryCode code={code} />
      <p class="small">Anote num lugar fora do celular: papel, cofre de senhas ou um e-mail para você mesmo.</p>
      <p class="muted small">Dá para gerar outro depois, em Ajustes › Conta e armazenamento. O antigo para de valer.</p>
      <label class="check">
        <input type="checkbox" checked={kept} onChange={(e) => setKept(e.currentTarget.checked)} />
        <span>Guardei o código num lugar seguro</span>
      </label>
      {busy && (
        <p class="muted small" role="status">
          {DERIVING}
        </p>
      )}
      <ErrorLine error={error} />
      <button class="btn primary wide" disabled={!kept || busy} onClick={() => void create()}>
        {busy ? "Criando a conta…" : "Continuar"}
      </button>
    </Screen>
  );
}

export function SignUp({ onSignIn, onFinished }: { onSignIn: () => void; onFinished: () => void }) {
  const [step, setStep] = useState(1);
  const [form, setForm] = useState<Form>({ name: "", email: "", password: "", confirm: "" });
  const [code, setCode] = useState("");
  useEffect(() => {
    if (step === 2 && !code) void call<{ code: string }>("newRecoveryCode").then((a) => setCode(a.code));
  }, [step]);
  if (step === 1) return <StepForm form={form} setForm={setForm} onNext={() => setStep(2)} onSignIn={onSignIn} />;
  if (step === 2) return code ? <StepCode code={code} form={form} onBack={() => setStep(1)} onCreated={(verified) => (verified ? onFinished() : setStep(3))} /> : null;
  if (step === 3) return <VerifyEmail step="Passo 3 de 4" email={form.email.trim().toLowerCase()} onDone={() => setStep(4)} onLater={() => setStep(4)} />;
  return <StorageChoice step="Passo 4 de 4" onDone={onFinished} onLater={onFinished} />;
}
