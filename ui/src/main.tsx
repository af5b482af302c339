import "./index.css";
import { startApplication } from "./app/startup";

void startApplication();
