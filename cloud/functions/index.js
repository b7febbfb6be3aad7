// Stand-ins for the owner account's cloud functions, run by the functions
// emulator of the development cloud. They answer as the desktop program
// expects; the stores live in one JSON file beside the emulator's log.
"use strict";

const fs = require("fs");
const path = require("path");
const { onCall, HttpsError } = require("firebase-functions/v2/https");

const stateFile =
  process.env.LUMBRISK_DEV_CLOUD_STATE ||
  path.join(__dirname, "..", ".state", "stores.json");
const runtimeConfigFile = path.join(__dirname, "runtime-config.json");

function readStores() {
  try {
    const stores = JSON.parse(fs.readFileSync(stateFile, "utf8"));
    return stores && typeof stores === "object" && !Array.isArray(stores) ? stores : {};
  } catch (error) {
    return {};
  }
}

function writeStores(stores) {
  fs.mkdirSync(path.dirname(stateFile), { recursive: true });
  const temp = `${stateFile}.${process.pid}.tmp`;
  fs.writeFileSync(temp, JSON.stringify(stores, null, 2));
  fs.renameSync(temp, stateFile);
}

// The caller's account id; the emulator accepts any bearer text, so a token
// that carries no account counts as no sign-in.
function ownerUid(request) {
  const uid = request.auth && request.auth.uid;
  if (typeof uid !== "string" || uid === "") {
    throw new HttpsError("unauthenticated", "Sign in first.");
  }
  return uid;
}

function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function nameKey(name) {
  return name.trim().replace(/\s+/g, " ").toLowerCase();
}

exports.getStoreProfile = onCall((request) => {
  const uid = ownerUid(request);
  const store = readStores()[uid];
  if (!store) {
    return { ok: false };
  }
  return { ok: true, storeId: uid, storeName: store.storeName, profile: store.profile };
});

exports.registerStore = onCall((request) => {
  const uid = ownerUid(request);
  const data = isObject(request.data) ? request.data : {};
  const storeName = typeof data.storeName === "string" ? data.storeName : "";
  if (!/^[A-Za-z0-9 ]+$/.test(storeName.trim()) || storeName.trim().length < 3) {
    throw new HttpsError("invalid-argument", "Use English letters/numbers only (min 3 chars).");
  }
  if (!isObject(data.profile)) {
    throw new HttpsError("invalid-argument", "The store profile is missing.");
  }
  const stores = readStores();
  const taken = Object.entries(stores).some(
    ([otherUid, store]) => otherUid !== uid && nameKey(store.storeName) === nameKey(storeName),
  );
  if (taken) {
    return { ok: false, error: "Store name not available" };
  }
  const deviceIds = new Set((stores[uid] && stores[uid].deviceIds) || []);
  if (typeof data.deviceId === "string" && data.deviceId !== "") {
    deviceIds.add(data.deviceId);
  }
  stores[uid] = {
    storeName,
    profile: data.profile,
    deviceIds: [...deviceIds],
    platform: typeof data.platform === "string" ? data.platform : "",
    registeredAt: new Date().toISOString(),
  };
  writeStores(stores);
  return { ok: true, storeId: uid, profile: data.profile };
});

exports.getAppRuntimeConfig = onCall(() => {
  // Edit runtime-config.json to try notices and update prompts locally.
  const config = JSON.parse(fs.readFileSync(runtimeConfigFile, "utf8"));
  return { notice: config.notice || null, update: config.update || null };
});

exports.trackAppConversionEvent = onCall((request) => {
  const uid = ownerUid(request);
  const data = isObject(request.data) ? request.data : {};
  if (typeof data.eventName !== "string" || data.eventName === "") {
    throw new HttpsError("invalid-argument", "The event name is missing.");
  }
  return { ok: true, analyticsUid: uid };
});
