#pragma once
// The REST client of a party's account and of the money movements recorded
// against it, over the one shared HTTP client (its base URL, time-outs,
// headers and request steps apply):
//   GET    /App/Party/GetDetail?Id=&SearchTerm=&Page=&PageSize=
//   POST   /App/Party/RecordCustomerPayment        bank-transfer collection
//   POST   /App/Party/CashRecordCustomerPayment    cash collection
//   POST   /App/Party/RecordSupplierPayment        payment to a supplier
//   POST   /App/Party/InitiateInvoiceCollection    start of a card collection
//   POST   /App/Party/CommitInvoiceCollection      its outcome; a 401 is neither
//                                                  retried on a new token nor
//                                                  signs the user out
//   POST   /App/Party/PrintReceipt/{transactionId}
//   DELETE /App/Transaction/Delete/{transactionId}
// Any answer the shared client counts as one (below 500, not 401 or 429) is
// read as the reply whatever its status; the caller judges it. A reply
// without a body or of the wrong shape throws `JsonReadError`; transport and
// status failures throw `http::HttpFailure`. Nothing is caught here.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/customer/customer_detail.h"
#include "core/customer/party_account_requests.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class CustomerDetailService {
 public:
  explicit CustomerDetailService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~CustomerDetailService() = default;

  // A query key whose value is absent is not sent.
  virtual QCoro::Task<CustomerDetailResponse> getCustomerDetail(QString partyId,
                                                                std::optional<QString> searchTerm = std::nullopt,
                                                                std::optional<int> page = std::nullopt,
                                                                std::optional<int> pageSize = std::nullopt);
  virtual QCoro::Task<RecordCustomerPaymentResponse> recordCustomerPayment(RecordCustomerPaymentRequest request);
  virtual QCoro::Task<RecordCustomerPaymentResponse> cashRecordCustomerPayment(
      CashRecordCustomerPaymentRequest request);
  virtual QCoro::Task<AddPaymentResponse> recordSupplierPayment(AddPaymentRequest request);
  virtual QCoro::Task<InitiateInvoiceCollectionResponse> initiateInvoiceCollectionForCard(
      InitiateInvoiceCollectionRequest request);
  virtual QCoro::Task<RecordCustomerPaymentResponse> commitInvoiceCollection(CommitInvoiceCollectionRequest request);
  virtual QCoro::Task<PrintReceiptResponse> printReceipt(QString languageCode, QString transactionId);
  virtual QCoro::Task<DeleteTransactionResponse> deleteTransaction(QString transactionId, QString languageCode);

  // The party's detail alone (the customer form and the invoice-information
  // check); none when the reply has no result or no detail.
  QCoro::Task<std::optional<CustomerDetail>> detailOf(QString partyId);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
