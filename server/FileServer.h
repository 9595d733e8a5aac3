#pragma once
// The file store on the server: contents as files under the data folder
// (object paths confined to it), each object's metadata in the database.
// Who may touch which object is the access rules' call.

#include <filesystem>
#include <memory>

#include "platform/filestore/FileStoreImpl.h"
#include "server/AccessRules.h"
#include "server/DocumentService.h"
#include "server/Pg.h"
#include "remote.grpc.pb.h"

namespace tavrine::server {

class FileGrpcService final : public platform::remote::wire::FileService::CallbackService {
 public:
  // `maxBytesPerAccount`: what the files one account stores may hold
  // together. Calls run on `calls`.
  FileGrpcService(std::shared_ptr<PgPool> pool, std::shared_ptr<DocumentStorage> documents,
                  const std::filesystem::path& folder, Authenticate authenticate, int64_t maxBytesPerAccount,
                  std::shared_ptr<CallPool> calls);
  grpc::ServerUnaryReactor* Put(grpc::CallbackServerContext* ctx, const platform::remote::wire::PutRequest* req,
                                platform::remote::wire::ObjectMetadata* resp) override;
  grpc::ServerUnaryReactor* Get(grpc::CallbackServerContext* ctx, const platform::remote::wire::ObjectRequest* req,
                                platform::remote::wire::DataResponse* resp) override;
  grpc::ServerUnaryReactor* GetMetadata(grpc::CallbackServerContext* ctx,
                                        const platform::remote::wire::ObjectRequest* req,
                                        platform::remote::wire::ObjectMetadata* resp) override;
  grpc::ServerUnaryReactor* Delete(grpc::CallbackServerContext* ctx, const platform::remote::wire::ObjectRequest* req,
                                   platform::remote::wire::Empty* resp) override;

 private:
  grpc::Status put(grpc::ServerContextBase* ctx, const platform::remote::wire::PutRequest* req,
                   platform::remote::wire::ObjectMetadata* resp);
  grpc::Status get(grpc::ServerContextBase* ctx, const platform::remote::wire::ObjectRequest* req,
                   platform::remote::wire::DataResponse* resp);
  grpc::Status getMetadata(grpc::ServerContextBase* ctx, const platform::remote::wire::ObjectRequest* req,
                           platform::remote::wire::ObjectMetadata* resp);
  grpc::Status remove(grpc::ServerContextBase* ctx, const platform::remote::wire::ObjectRequest* req);
  // Ok, or why the caller may not (reading or writing) this object.
  grpc::Status allowed(grpc::ServerContextBase& ctx, const std::string& path, bool write, Caller* caller = nullptr);

  std::shared_ptr<PgPool> pool_;
  std::shared_ptr<DocumentStorage> documents_;
  platform::filestore::FileStoreImpl files_;
  Authenticate authenticate_;
  int64_t maxBytesPerAccount_;
  std::shared_ptr<CallPool> calls_;
};

}  // namespace tavrine::server
