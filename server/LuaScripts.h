#pragma once

// Texts of server/lua/*.lua, each behind the request counter of RateLimit.lua, compiled in by the build.
namespace Gamed::LuaScripts {

extern const char* const SubmitScore;
extern const char* const AroundPlayer;
extern const char* const CommitSave;
extern const char* const ReadSave;
extern const char* const SignInDevice;
extern const char* const CreateDevice;
extern const char* const SignInPlayer;
extern const char* const KeepAccount;
extern const char* const RevokePlayer;
extern const char* const CountRequest;
extern const char* const Admin;
extern const char* const RememberAnswer;

} // namespace Gamed::LuaScripts
