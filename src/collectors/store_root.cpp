#include "collectors/store_root.h"

#include <optional>
#include <utility>

#include "system/case_fold.h"
#include "system/context.h"
#include "system/environment.h"
#include "system/path.h"
#include "system/user_facts.h"

namespace kv {

std::unique_ptr<IRegistryKey> OpenUserKey(const TSystemContext& context, std::u16string_view user,
                                          std::u16string_view path) {
  if (context.Facts().OSVersion.PlatformId == kPlatformWin32NT) {
    // The named user's own hive, which is loaded while that user is logged on.
    const std::u16string name =
        user.empty() ? context.Facts().CurrentUserName : std::u16string(user);
    return context.Platform().OpenKey(TRegistryRoot::Users,
                                      GetUserSID(context, u"", name) + std::u16string(path));
  }
  return context.Platform().OpenKey(TRegistryRoot::CurrentUser, path);
}

std::unique_ptr<IRegistryKey> OpenClientKey(const TSystemContext& context, std::u16string_view user,
                                            std::u16string_view clientKey) {
  return OpenUserKey(context, user, u"\\Software\\Microsoft\\" + std::u16string(clientKey));
}

std::u16string ReadClientText(const TSystemContext& context, std::u16string_view user,
                              std::u16string_view clientKey, std::u16string_view name) {
  std::unique_ptr<IRegistryKey> key = OpenClientKey(context, user, clientKey);
  if (!key) return {};
  std::optional<TRegistryValue> value = key->Value(name);
  if (!value || !value->IsText()) return {};
  return value->Text;
}

std::u16string ReadStoreRoot(const TSystemContext& context, std::u16string_view user,
                             std::u16string_view clientKey) {
  std::u16string root = ReadClientText(context, user, clientKey, u"Store Root");
  if (root.empty()) return {};
  if (FindFold(root, u"%UserProfile%") != std::u16string::npos) {
    root = ReplaceFirstFold(root, u"%UserProfile%", GetUserProfileFolder(context, user));
  }
  return IncludeTrailingSeparator(root, context.Separator());
}

}  // namespace kv

namespace kv {

std::u16string ExpandUserFolder(const TSystemContext& context, std::u16string_view user,
                                std::u16string_view text) {
  const char16_t sep = context.Separator();
  std::u16string out(text);
  const std::pair<std::u16string_view, std::u16string> own[] = {
      {u"%UserProfile%", GetUserProfileFolder(context, user)},
      {u"%AppData%", ExcludeTrailingSeparator(GetUserSpecialFolder(context, user, sfAppData), sep)},
      {u"%LocalAppData%",
       ExcludeTrailingSeparator(GetUserSpecialFolder(context, user, sfLocalAppData), sep)},
      {u"%UserName%", user.empty() ? context.Facts().CurrentUserName : std::u16string(user)},
  };
  for (const auto& [name, value] : own) {
    if (value.empty()) continue;  // unknown: left for the environment
    for (size_t at = FindFold(out, name); at != std::u16string::npos;
         at = FindFold(out, name, at + value.size()))
      out.replace(at, name.size(), value);
  }
  if (out.find(u'%') != std::u16string::npos) out = ExpandEnvVars(context, out);
  const std::u16string doubled(2, sep);
  // Keep a leading "\\" of a network path.
  const size_t from = out.compare(0, 2, doubled) == 0 ? 2 : 0;
  for (size_t at = out.find(doubled, from); at != std::u16string::npos; at = out.find(doubled, at))
    out.erase(at, 1);
  return out;
}

}  // namespace kv
