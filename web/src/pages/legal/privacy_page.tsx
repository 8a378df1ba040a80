import type { PageProps } from "../../shell/routes";
import { PRIVACY } from "./documents";
import { LegalPage, legalBack } from "./legal_page";

export default function PrivacyPage({ onboarding }: PageProps) {
  return <LegalPage doc={PRIVACY} {...legalBack(Boolean(onboarding))} />;
}
