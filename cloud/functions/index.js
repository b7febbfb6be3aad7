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

// ---- Owner approvals by a one-time code mailed to the owner.
//
// There is no mail here: the "mail" is a line in the emulator's log, so a
// developer reads the code there; tests read it through ownerOtpForTests,
// which exists only inside the emulator.

const crypto = require("crypto");

const challengeFile = path.join(path.dirname(stateFile), "owner-otp-challenges.json");
const otpLifetimeSeconds = 600;
const otpMaxTries = 5;

function readChallenges() {
  try {
    const challenges = JSON.parse(fs.readFileSync(challengeFile, "utf8"));
    return isObject(challenges) ? challenges : {};
  } catch (error) {
    return {};
  }
}

function writeChallenges(challenges) {
  fs.mkdirSync(path.dirname(challengeFile), { recursive: true });
  const temp = `${challengeFile}.${process.pid}.tmp`;
  fs.writeFileSync(temp, JSON.stringify(challenges, null, 2), { mode: 0o600 });
  fs.renameSync(temp, challengeFile);
}

function maskedEmail(request) {
  const email = (request.auth && request.auth.token && request.auth.token.email) || "";
  const at = email.indexOf("@");
  if (at < 1) {
    return "owner e-mail";
  }
  return `${email[0]}***${email.slice(at)}`;
}

function partyIdsOf(data) {
  const ids = Array.isArray(data.partyIds) ? data.partyIds : [];
  if (ids.length < 1 || ids.length > 100 || ids.some((id) => typeof id !== "string" || id === "")) {
    return null;
  }
  return [...ids].sort();
}

// Files a new challenge bound to `subject` and "mails" its code.
function issueChallenge(request, kind, subject) {
  const uid = ownerUid(request);
  const challenges = readChallenges();
  const now = Date.now();
  for (const [id, challenge] of Object.entries(challenges)) {
    if (challenge.expiresAt < now) {
      delete challenges[id];
    }
  }
  const challengeId = `${kind}-${crypto.randomUUID()}`;
  const code = String(crypto.randomInt(0, 1000000)).padStart(6, "0");
  challenges[challengeId] = {
    uid,
    kind,
    subject,
    code,
    tries: 0,
    used: false,
    expiresAt: now + otpLifetimeSeconds * 1000,
  };
  writeChallenges(challenges);
  console.log(`[owner mail] ${kind} code ${code} for challenge ${challengeId}`);
  return { ok: true, challengeId, maskedEmail: maskedEmail(request), expiresInSeconds: otpLifetimeSeconds };
}

// Checks a typed code against the caller's challenge for the same subject;
// a challenge takes five tries and one success.
function checkChallenge(request, kind, challengeId, otp, subject) {
  const uid = ownerUid(request);
  const challenges = readChallenges();
  const challenge = challenges[challengeId];
  if (!challenge || challenge.uid !== uid || challenge.kind !== kind) {
    return { ok: false, message: "This OTP request was not found. Generate a new OTP." };
  }
  if (challenge.used || challenge.expiresAt < Date.now() || challenge.tries >= otpMaxTries) {
    return { ok: false, message: "This OTP has expired. Generate a new OTP." };
  }
  if (challenge.subject !== subject) {
    return { ok: false, message: "This OTP was issued for a different selection." };
  }
  challenge.tries += 1;
  const right =
    typeof otp === "string" &&
    otp.length === challenge.code.length &&
    crypto.timingSafeEqual(Buffer.from(otp), Buffer.from(challenge.code));
  if (right) {
    challenge.used = true;
  }
  writeChallenges(challenges);
  return right ? { ok: true, uid } : { ok: false, message: "Incorrect OTP. Check the code and try again." };
}

exports.requestPartyDeletionOtp = onCall((request) => {
  const data = isObject(request.data) ? request.data : {};
  const ids = partyIdsOf(data);
  if (!ids) {
    return { ok: false, message: "Select 1 to 100 parties." };
  }
  return issueChallenge(request, "party-deletion", JSON.stringify(ids));
});

exports.verifyPartyDeletionOtp = onCall((request) => {
  const data = isObject(request.data) ? request.data : {};
  const ids = partyIdsOf(data);
  if (!ids) {
    return { ok: false, message: "Select 1 to 100 parties." };
  }
  const result = checkChallenge(request, "party-deletion", String(data.challengeId || ""), data.otp, JSON.stringify(ids));
  return result.ok ? { ok: true } : result;
});

exports.requestOpeningStockOtp = onCall((request) => {
  const data = isObject(request.data) ? request.data : {};
  if (!isObject(data.payload)) {
    return { ok: false, message: "The opening stock lines are missing." };
  }
  return issueChallenge(request, "opening-stock", JSON.stringify(data.payload));
});

exports.verifyOpeningStockOtp = onCall((request) => {
  const data = isObject(request.data) ? request.data : {};
  const challengeId = String(data.challengeId || "");
  const result = checkChallenge(request, "opening-stock", challengeId, data.otp, JSON.stringify(data.payload));
  return result.ok ? { ok: true, approvalId: challengeId, ownerUid: result.uid } : result;
});

// Test-only: the code of one of the caller's challenges. The functions
// emulator sets FUNCTIONS_EMULATOR; a deployed service never has it.
if (process.env.FUNCTIONS_EMULATOR === "true") {
  exports.ownerOtpForTests = onCall((request) => {
    const uid = ownerUid(request);
    const data = isObject(request.data) ? request.data : {};
    const challenge = readChallenges()[String(data.challengeId || "")];
    if (!challenge || challenge.uid !== uid) {
      return { ok: false };
    }
    return { ok: true, otp: challenge.code };
  });
}
