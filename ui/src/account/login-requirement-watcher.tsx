// Opens the login dialog, not to be dismissed, for a company that requires a login
// ("ForceLogin" exactly "S") while nobody is logged in. The network state plays no part.
import { useEffect } from "react";
import { useAppData } from "../data/app-data-provider";
import { companyForcesLogin } from "../records/company";
import { useAuth } from "./auth-provider";

export function LoginRequirementWatcher() {
  const { company } = useAppData();
  const { isAuthenticated, setForceLoginRequired, openLoginModal } = useAuth();
  useEffect(() => {
    if (!company) return;
    const required = companyForcesLogin(company);
    setForceLoginRequired(required);
    if (required && !isAuthenticated) openLoginModal();
  }, [company, isAuthenticated, setForceLoginRequired, openLoginModal]);
  return null;
}
