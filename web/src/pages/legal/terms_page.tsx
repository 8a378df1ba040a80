import type { PageProps } from "../../shell/routes";
import { TERMS } from "./documents";
import { LegalPage, legalBack } from "./legal_page";

export default function TermsPage({ onboarding }: PageProps) {
  return <LegalPage doc={TERMS} {...legalBack(Boolean(onboarding))} />;
}
