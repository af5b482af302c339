import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { BridgeCheck } from "./app/bridge-check";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BridgeCheck />
  </StrictMode>,
);
