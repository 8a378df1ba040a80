// Shown while the profile was never completed. The guided set-up is still to come; this says so.
import { ShieldCheck } from "lucide-preact";

export function Onboarding() {
  return (
    <main class="screen onboarding" data-screen="onboarding">
      <div class="card">
        <h1>Boas-vindas ao Lorva</h1>
        <p>Seu dinheiro do mês, sem susto.</p>
        <p class="soon-badge">Em breve</p>
        <p>A configuração inicial (seu perfil, contas e cartões) ainda está sendo construída.</p>
        <p class="muted">
          <ShieldCheck size={16} aria-hidden="true" /> Seus dados ficam neste aparelho.
        </p>
        <p class="links">
          <a href="#/termos">Termos de Uso</a>
          <a href="#/privacidade">Política de Privacidade</a>
        </p>
      </div>
    </main>
  );
}
