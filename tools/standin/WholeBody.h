#pragma once
// A plain handler served through a content reader, so a form body reaches it
// whole. The HTTP library answers 413 to any x-www-form-urlencoded body over
// its own form limit (8 KB) before a plain handler runs, and that limit is
// built into its shared library: no definition of ours can raise it. Read
// here, the body is filled in exactly as the library would (body, fields of a
// form body after those of the query, the files of a multipart body) and is
// bounded only by the host's payload limit.
#include <httplib.h>
#include <string>

namespace wholebody {

inline httplib::Server::HandlerWithContentReader reading(httplib::Server::Handler handler) {
  return [handler = std::move(handler)](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) {
    httplib::Request whole = req;
    bool ok;
    if (req.is_multipart_form_data()) {
      httplib::MultipartFormDataMap::iterator current = whole.files.end();
      ok = reader(
          [&](const httplib::MultipartFormData &file) {
            current = whole.files.emplace(file.name, file);
            return true;
          },
          [&](const char *data, size_t length) {
            if (current == whole.files.end()) return false;
            current->second.content.append(data, length);
            return true;
          });
    } else {
      ok = reader([&](const char *data, size_t length) {
        whole.body.append(data, length);
        return true;
      });
    }
    if (!ok) {
      // The reader has set the status where it knows it (413, 400).
      if (res.status == -1) res.status = 400;
      return;
    }
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      httplib::detail::parse_query_text(whole.body, whole.params);
    handler(whole, res);
  };
}

}  // namespace wholebody
