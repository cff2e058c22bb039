-- 示例更新 2026121300：为费用明细建立统计用的期间索引（日期及统计汇总的各列），
-- 统计只读这一索引中该期间的一段；它以日期开头，单独的日期索引随之删去。
CREATE INDEX IF NOT EXISTS ixBillPeriod ON TBillDetail ([OcrDate], [CustCode], [DepartCode], [EmpID], [Total])
GO
DROP INDEX IF EXISTS ixBillDate
GO
