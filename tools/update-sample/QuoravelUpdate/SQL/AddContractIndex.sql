-- 示例更新 2026120200：为费用明细的合同编号建立索引。
CREATE INDEX ixBillContract ON TBillDetail ([ContractNo])
GO
