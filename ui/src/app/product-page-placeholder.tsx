// A stand-in for the product page until that screen lands; it shows the resolved
// installation and the shell's controls so start-up can be checked.
import { Link, useParams } from "react-router-dom";
import { getInstallProfile } from "../data/install-profile";
import { useNetwork } from "../data/network-provider";
import { FontSizeControl } from "../components/font-size-control";
import { useI18n } from "../i18n/i18n-provider";
import { LanguageSelector } from "../i18n/language-selector";
import { ThemeToggle } from "../components/theme-toggle";

function ShellBar() {
  return (
    <header className="flex items-center justify-end gap-2 border-b border-border-subtle bg-surface px-4 py-2">
      <LanguageSelector />
      <FontSizeControl />
      <ThemeToggle />
    </header>
  );
}

function ProfileCard() {
  const profile = getInstallProfile();
  const { isOnline, isChecking } = useNetwork();
  const { t } = useI18n();
  return (
    <section className="rounded-xl border border-border-subtle bg-card p-6 shadow-sm">
      <h1 data-testid="company-display-name" className="text-xl font-semibold text-content">
        {profile.displayName}
      </h1>
      <p data-testid="company-slug" className="text-sm text-content-secondary">
        {profile.slug}
      </p>
      <p data-testid="network-state" className="mt-2 text-sm text-content-tertiary">
        {isChecking ? t("common.loading") : isOnline ? "online" : "offline"}
      </p>
    </section>
  );
}

export function ProductPagePlaceholder() {
  const { productId } = useParams();
  const { t } = useI18n();
  return (
    <div className="min-h-full bg-page">
      <ShellBar />
      <main className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
        <ProfileCard />
        <p data-testid="product-id" className="text-content-secondary">
          {t("detail.loadingProduct")} {productId}
        </p>
        <Link to="/" state={{ restore: true }} className="text-cta underline">
          {t("detail.backToProducts")}
        </Link>
      </main>
    </div>
  );
}
