<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>korvada</name>
    <message>
        <source>Korvada 凭证打印：选择凭证数据库</source>
        <translation>Korvada voucher printing: choose the voucher database</translation>
    </message>
    <message>
        <source>SQLite 数据库 (*.sqlite *.sqlite3 *.db);;所有文件 (*)</source>
        <translation>SQLite databases (*.sqlite *.sqlite3 *.db);;All files (*)</translation>
    </message>
    <message>
        <source>上边距</source>
        <translation>Top margin</translation>
    </message>
    <message>
        <source>上边距：</source>
        <translation>Top:</translation>
    </message>
    <message>
        <source>上页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>上页(PageUp)</source>
        <translation>Previous (PageUp)</translation>
    </message>
    <message>
        <source>下页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>下页(PageDown)</source>
        <translation>Next (PageDown)</translation>
    </message>
    <message>
        <source>不打印明细代码</source>
        <translation>Hide detail codes</translation>
    </message>
    <message>
        <source>不打印核销类型</source>
        <translation>Hide settlement types</translation>
    </message>
    <message>
        <source>中间距</source>
        <translation>Middle spacing</translation>
    </message>
    <message>
        <source>中间距：</source>
        <translation>Middle:</translation>
    </message>
    <message>
        <source>保存当前设置</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>共</source>
        <translation>of </translation>
    </message>
    <message>
        <source>共0页</source>
        <translation>of 0</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>减少</source>
        <translation>Decrease</translation>
    </message>
    <message>
        <source>凭 证 查 询 打 印</source>
        <translation>Voucher query and printing</translation>
    </message>
    <message>
        <source>凭证</source>
        <translation>Voucher</translation>
    </message>
    <message>
        <source>凭证打印</source>
        <translation>Voucher printing</translation>
    </message>
    <message>
        <source>凭证摘要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>凭证查询</source>
        <translation>Voucher query</translation>
    </message>
    <message>
        <source>凭证类型</source>
        <translation>Voucher kind</translation>
    </message>
    <message>
        <source>凭证类型：</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>凭证编号</source>
        <translation>Voucher number</translation>
    </message>
    <message>
        <source>凭证金额</source>
        <translation>Voucher total</translation>
    </message>
    <message>
        <source>分录金额</source>
        <translation>Line amount</translation>
    </message>
    <message>
        <source>列移动距离</source>
        <translation>Column shifts</translation>
    </message>
    <message>
        <source>列移动距离：</source>
        <translation>Column shifts:</translation>
    </message>
    <message>
        <source>列间距</source>
        <translation>Column widths</translation>
    </message>
    <message>
        <source>列间距：</source>
        <translation>Column widths:</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>制　　单</source>
        <translation>Preparer</translation>
    </message>
    <message>
        <source>制单</source>
        <translation>Prepared by</translation>
    </message>
    <message>
        <source>制单：</source>
        <translation>Preparer:</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>单位名称</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>单位名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>单位：缇（1 缇 = 1/1440 英寸）或毫米，见“单位”。位置是从打印机原点（纸张可打印区域的左上角）起的偏移。</source>
        <translation>Unit: twips (1 twip = 1/1440 inch) or millimetres, see "Unit". Positions are offsets from the printer's origin (the top left corner of the printable area).</translation>
    </message>
    <message>
        <source>单色打印</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>单面</source>
        <translation>One-sided</translation>
    </message>
    <message>
        <source>双面(&amp;D):</source>
        <translation>&amp;Duplex:</translation>
    </message>
    <message>
        <source>双面（短边翻转）</source>
        <translation>Two-sided (short edge)</translation>
    </message>
    <message>
        <source>双面（长边翻转）</source>
        <translation>Two-sided (long edge)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消打印</source>
        <translation>Cancel printing</translation>
    </message>
    <message>
        <source>另 存 为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>合计：</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>增加</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>复核</source>
        <translation>Checked by</translation>
    </message>
    <message>
        <source>复核：</source>
        <translation>Checker:</translation>
    </message>
    <message>
        <source>外币凭证</source>
        <translation>Foreign-currency voucher</translation>
    </message>
    <message>
        <source>外币合计：00,123,456,789.12</source>
        <translation>Foreign total: 00,123,456,789.12</translation>
    </message>
    <message>
        <source>外币收付在用</source>
        <translation>Foreign receipt/payment in use</translation>
    </message>
    <message>
        <source>外币收付默认</source>
        <translation>Foreign receipt/payment default</translation>
    </message>
    <message>
        <source>外币格式</source>
        <translation>Foreign-currency format</translation>
    </message>
    <message>
        <source>外币记帐在用</source>
        <translation>Foreign general in use</translation>
    </message>
    <message>
        <source>外币记帐默认</source>
        <translation>Foreign general default</translation>
    </message>
    <message>
        <source>套打</source>
        <translation>Overlay</translation>
    </message>
    <message>
        <source>套打...</source>
        <translation>Overlay...</translation>
    </message>
    <message>
        <source>套打外币合计</source>
        <translation>Overlay foreign-currency totals</translation>
    </message>
    <message>
        <source>套打格式</source>
        <translation>Overlay format</translation>
    </message>
    <message>
        <source>套打格式设置</source>
        <translation>Overlay format setup</translation>
    </message>
    <message>
        <source>套打移动位置：</source>
        <translation>Overlay positions:</translation>
    </message>
    <message>
        <source>套打间距：</source>
        <translation>Overlay spacing:</translation>
    </message>
    <message>
        <source>对不起没有找到！</source>
        <translation>Sorry, not found!</translation>
    </message>
    <message>
        <source>岚舟凭证打印</source>
        <translation>Lanzhou voucher printing</translation>
    </message>
    <message>
        <source>左边距</source>
        <translation>Left margin</translation>
    </message>
    <message>
        <source>左边距：</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>已打印</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>开始日期</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>当前记录</source>
        <translation>Current record</translation>
    </message>
    <message>
        <source>当前记录：</source>
        <translation>Record:</translation>
    </message>
    <message>
        <source>当前设置:</source>
        <translation>Current settings:</translation>
    </message>
    <message>
        <source>恢复默认设置</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>打印"记帐:"</source>
        <translation>Print "Posted:"</translation>
    </message>
    <message>
        <source>打印(F9)</source>
        <translation>Print (F9)</translation>
    </message>
    <message>
        <source>打印付款"出纳:"</source>
        <translation>Print "Cashier:" on payments</translation>
    </message>
    <message>
        <source>打印付款"签收:"</source>
        <translation>Print "Received:" on payments</translation>
    </message>
    <message>
        <source>打印凭证</source>
        <translation>Printing vouchers</translation>
    </message>
    <message>
        <source>打印当前页</source>
        <translation>Print this page</translation>
    </message>
    <message>
        <source>打印机(&amp;P):</source>
        <translation>&amp;Printer:</translation>
    </message>
    <message>
        <source>打印机设置</source>
        <translation>Printer setup</translation>
    </message>
    <message>
        <source>打印校准页</source>
        <translation>Print calibration sheet</translation>
    </message>
    <message>
        <source>打印格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>打印格式选择</source>
        <translation>Choose format</translation>
    </message>
    <message>
        <source>打印比率</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>打印科目代码</source>
        <translation>Print account codes</translation>
    </message>
    <message>
        <source>打印管理</source>
        <translation>Printing</translation>
    </message>
    <message>
        <source>打印设置</source>
        <translation>Print setup</translation>
    </message>
    <message>
        <source>打开位图</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>打开位图(F4)</source>
        <translation>Open picture (F4)</translation>
    </message>
    <message>
        <source>把各项定位到本程序正常打印的凭证格式的格子里（保存后才存入数据库）</source>
        <translation>Places every item in the cells of the normal voucher form (stored in the database once saved)</translation>
    </message>
    <message>
        <source>按正常格式定位</source>
        <translation>Place as the normal form</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>收付凭证...</source>
        <translation>Receipt/payment vouchers...</translation>
    </message>
    <message>
        <source>收付凭证套打设置</source>
        <translation>Receipt/payment overlay setup</translation>
    </message>
    <message>
        <source>收付在用</source>
        <translation>Receipt/payment in use</translation>
    </message>
    <message>
        <source>收付默认</source>
        <translation>Receipt/payment default</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>数据库中还没有凭证：录入凭证后，在查询面板中选择日期</source>
        <translation>The database holds no vouchers yet: enter vouchers, then choose dates in the query panel</translation>
    </message>
    <message>
        <source>方向:</source>
        <translation>Orientation:</translation>
    </message>
    <message>
        <source>无此权限！</source>
        <translation>You do not have this permission!</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>日期输入有误，请检查！</source>
        <translation>The date is not valid. Please check!</translation>
    </message>
    <message>
        <source>日期：</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>是否要保存到默认中?</source>
        <translation>Save as the default?</translation>
    </message>
    <message>
        <source>是否要恢复默认值？</source>
        <translation>Restore the default values?</translation>
    </message>
    <message>
        <source>显示凭证格式线</source>
        <translation>Show the voucher form</translation>
    </message>
    <message>
        <source>显示未打印过凭证</source>
        <translation>Only unprinted vouchers</translation>
    </message>
    <message>
        <source>显示核算简称</source>
        <translation>Show analysis abbreviations</translation>
    </message>
    <message>
        <source>末页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>末页(^End)</source>
        <translation>Last (Ctrl+End)</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>查询(F2)</source>
        <translation>Query (F2)</translation>
    </message>
    <message>
        <source>格式名称太长，最多只能有%1个字，没有保存。</source>
        <translation>The format name is too long (at most %1 characters); not saved.</translation>
    </message>
    <message>
        <source>横向</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>正在打印...</source>
        <translation>Printing...</translation>
    </message>
    <message>
        <source>正在执行查询,请稍等...</source>
        <translation>Running the query, please wait...</translation>
    </message>
    <message>
        <source>正常打印</source>
        <translation>Normal printing</translation>
    </message>
    <message>
        <source>正常打印...</source>
        <translation>Normal printing...</translation>
    </message>
    <message>
        <source>毫米</source>
        <translation>Millimetres</translation>
    </message>
    <message>
        <source>汇总凭证</source>
        <translation>Summarise voucher</translation>
    </message>
    <message>
        <source>汇总级数</source>
        <translation>Summary level</translation>
    </message>
    <message>
        <source>汇总至科目</source>
        <translation>Summarise to account</translation>
    </message>
    <message>
        <source>没有可用的打印机</source>
        <translation>No printer available</translation>
    </message>
    <message>
        <source>没有找到凭证：在查询面板中选择日期和条件</source>
        <translation>No vouchers found: choose dates and conditions in the query panel</translation>
    </message>
    <message>
        <source>没有找到匹配的记录,请检查!</source>
        <translation>No matching records were found. Please check!</translation>
    </message>
    <message>
        <source>没有数据库连接</source>
        <translation>No database connection</translation>
    </message>
    <message>
        <source>现银转收付编号</source>
        <translation>Cash/bank/transfer receipt/payment numbering</translation>
    </message>
    <message>
        <source>现银转明细收付编号</source>
        <translation>Cash/bank/transfer detail receipt/payment numbering</translation>
    </message>
    <message>
        <source>现银转明细编号</source>
        <translation>Cash/bank/transfer detail numbering</translation>
    </message>
    <message>
        <source>现银转编号</source>
        <translation>Cash/bank/transfer numbering</translation>
    </message>
    <message>
        <source>确 认(&amp;S)</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>科目</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>科目代码</source>
        <translation>Account code</translation>
    </message>
    <message>
        <source>科目名称</source>
        <translation>Account name</translation>
    </message>
    <message>
        <source>科目字体大小比率(标准小五号)</source>
        <translation>Account font size (standard 9 pt)</translation>
    </message>
    <message>
        <source>科目：</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>第</source>
        <translation>Page </translation>
    </message>
    <message>
        <source>第 %v 页，共 %m 页</source>
        <translation>Page %v of %m</translation>
    </message>
    <message>
        <source>第0页</source>
        <translation>Page 0</translation>
    </message>
    <message>
        <source>第一列</source>
        <translation>Col 1</translation>
    </message>
    <message>
        <source>第七列</source>
        <translation>Col 7</translation>
    </message>
    <message>
        <source>第三列</source>
        <translation>Col 3</translation>
    </message>
    <message>
        <source>第二列</source>
        <translation>Col 2</translation>
    </message>
    <message>
        <source>第五列</source>
        <translation>Col 5</translation>
    </message>
    <message>
        <source>第六列</source>
        <translation>Col 6</translation>
    </message>
    <message>
        <source>第四列</source>
        <translation>Col 4</translation>
    </message>
    <message>
        <source>累计</source>
        <translation>Running total</translation>
    </message>
    <message>
        <source>累计：</source>
        <translation>To date:</translation>
    </message>
    <message>
        <source>纵向</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>纸张(&amp;S):</source>
        <translation>Paper &amp;size:</translation>
    </message>
    <message>
        <source>结束日期</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>缇</source>
        <translation>Twips</translation>
    </message>
    <message>
        <source>编  号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>编号类型</source>
        <translation>Numbering</translation>
    </message>
    <message>
        <source>编号：</source>
        <translation>Number:</translation>
    </message>
    <message>
        <source>行间距</source>
        <translation>Line spacing</translation>
    </message>
    <message>
        <source>行间距：</source>
        <translation>Line:</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>记帐凭证</source>
        <translation>General voucher</translation>
    </message>
    <message>
        <source>记帐凭证...</source>
        <translation>General vouchers...</translation>
    </message>
    <message>
        <source>记帐凭证套打设置</source>
        <translation>General voucher overlay setup</translation>
    </message>
    <message>
        <source>记帐在用</source>
        <translation>General in use</translation>
    </message>
    <message>
        <source>记帐默认</source>
        <translation>General default</translation>
    </message>
    <message>
        <source>记录号</source>
        <translation>Record no.</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>请输入格式名称</source>
        <translation>Enter the format name</translation>
    </message>
    <message>
        <source>贷方合计：00,123,456,789.12</source>
        <translation>Credit total: 00,123,456,789.12</translation>
    </message>
    <message>
        <source>返    回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>返 回(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>连续打印</source>
        <translation>Print all</translation>
    </message>
    <message>
        <source>连续编号</source>
        <translation>Continuous numbering</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>退出(Esc)</source>
        <translation>Exit (Esc)</translation>
    </message>
    <message>
        <source>选择凭证套打格式</source>
        <translation>Choose the overlay format</translation>
    </message>
    <message>
        <source>附件</source>
        <translation>Attachments</translation>
    </message>
    <message>
        <source>附件：</source>
        <translation>Attach.:</translation>
    </message>
    <message>
        <source>页</source>
        <translation> </translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>首页(^Home)</source>
        <translation>First page (Ctrl+Home)</translation>
    </message>
    <message>
        <source>默认编号</source>
        <translation>Default numbering</translation>
    </message>
    <message>
        <source>连续打印%1张纸</source>
        <translation>Print all: %1 sheets</translation>
    </message>
    <message>
        <source>（每张%1页）</source>
        <translation> (%1 pages a sheet)</translation>
    </message>
    <message>
        <source>连续打印共%1页</source>
        <translation>Print all: %1 pages</translation>
    </message>
    <message>
        <source>每张凭证页数</source>
        <translation>Pages a sheet</translation>
    </message>
    <message>
        <source>每张凭证页数：</source>
        <translation>Pages a sheet:</translation>
    </message>
    <message>
        <source>每张一页</source>
        <translation>One page a sheet</translation>
    </message>
    <message>
        <source>每张两页（对半裁开）</source>
        <translation>Two pages a sheet (cut in halves)</translation>
    </message>
    <message>
        <source>每张三页（三等分裁开）</source>
        <translation>Three pages a sheet (cut in thirds)</translation>
    </message>
    <message>
        <source>每张凭证页数(&amp;N):</source>
        <translation>&amp;Pages a sheet:</translation>
    </message>
    <message>
        <source>打印中</source>
        <translation>Printing</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>已提交</source>
        <translation>Accepted by the queue</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>打印记录</source>
        <translation>Print log</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>Workstation</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>页数</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>凭证数</source>
        <translation>Vouchers</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>补打</source>
        <translation>Reprint</translation>
    </message>
    <message>
        <source>从此页重打</source>
        <translation>Reprint from this page</translation>
    </message>
    <message>
        <source>%1 作业 %2</source>
        <translation>%1 job %2</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>已打印：%1，%2，%3，%4</source>
        <translation>Printed: %1, %2, %3, %4</translation>
    </message>
</context>
</TS>
