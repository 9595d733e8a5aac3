#pragma once
// A std::mutex named in a comment is no lock,
/* nor one in a block
   comment: std::shared_mutex */
inline const char* note = "nor std::mutex in a text";
inline const char quote = '"';
inline const char* after = "std::mutex";
