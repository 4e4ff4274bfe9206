<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <xsl:if test="not(chat/l)"><xsl:message terminate="yes">no lines</xsl:message></xsl:if>
    <xsl:copy-of select="document('file:///etc/hostname')"/>
    <script>alert(1)</script><xsl:apply-templates/>
  </xsl:template>
</xsl:stylesheet>
