import type { ReactNode } from "react";
import { BrowserRouter, Route, Routes } from "react-router-dom";
import { AuthProvider } from "../account/auth-provider";
import { LoginDialog } from "../account/login-dialog";
import { LoginRequirementWatcher } from "../account/login-requirement-watcher";
import { AppDataProvider } from "../data/app-data-provider";
import { BrandColorApplier, CompanyIconApplier } from "../data/brand-presentation";
import { NetworkProvider } from "../data/network-provider";
import { OfflineSyncProvider } from "../data/offline-sync-provider";
import { EscapeToHome } from "./escape-to-home";
import { FontScaleProvider } from "../components/font-scale-provider";
import { I18nProvider } from "../i18n/i18n-provider";
import { HomeScreen } from "../browse/home-screen";
import { CompareDialog } from "../product/compare-dialog";
import { ProductPage } from "../product/product-page";
import { CompareProvider } from "../data/compare-provider";
import { FavoritesProvider } from "../data/favorites-provider";
import { ReadinessMarker } from "./readiness";
import { ThemeProvider } from "../components/theme-provider";
import { ToastProvider } from "../components/toast-provider";
import { AppUpdateProvider } from "./update/app-update-provider";

/**
 * The shared state, outermost first. Each provider may use only those outside it:
 * theme, text size, language, network, notifications; the account, update, catalogue,
 * synchronisation, favourites and comparison providers go inside the notifications,
 * in that order, around the router.
 */
export function AppProviders({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider>
      <FontScaleProvider>
        <I18nProvider>
          <NetworkProvider>
            <ToastProvider>
              <AuthProvider>
                <AppUpdateProvider>
                  <AppDataProvider>
                    <OfflineSyncProvider>
                      <FavoritesProvider>
                        <CompareProvider>
                          {children}
                          <CompareDialog />
                        </CompareProvider>
                      </FavoritesProvider>
                    </OfflineSyncProvider>
                  </AppDataProvider>
                </AppUpdateProvider>
              </AuthProvider>
            </ToastProvider>
          </NetworkProvider>
        </I18nProvider>
      </FontScaleProvider>
    </ThemeProvider>
  );
}

/** The two screens; any other path shows no content. */
export function AppRoutes() {
  return (
    <>
      <EscapeToHome />
      <ReadinessMarker />
      <Routes>
        <Route path="/" element={<HomeScreen />} />
        <Route path="/produto/:productId" element={<ProductPage />} />
      </Routes>
    </>
  );
}

export function AppRoot() {
  return (
    <AppProviders>
      <LoginRequirementWatcher />
      <BrandColorApplier />
      <CompanyIconApplier />
      <BrowserRouter>
        <AppRoutes />
        <LoginDialog />
      </BrowserRouter>
    </AppProviders>
  );
}
